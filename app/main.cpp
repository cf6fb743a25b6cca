// The program takes no command line: everything it needs is built in, plus one optional
// keyword in system.ini beside it.
#include "app/program_start.h"

int main() {
  app::ProgramStart();  // never returns: it leaves through the exit sequence
}
