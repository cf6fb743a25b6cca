// Names tie the program together: the layout tables name their handlers and controls of their
// own, and the program's code looks controls up by name. A name that matches nothing does
// nothing at run time (no handler runs, the lookup gives 0), so a typo has to fail here.
//
// The tables are read as the program has them. The names the code looks up are read from the
// program's sources: every MainControl("...") and AboutControl("...") call, and every other
// lowerCamelCase string, which in this code is always a control's name (handler names are
// UpperCamelCase). That second rule covers lookups made through a table of names, such as the
// skin's buttons.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/handlers.h"
#include "app/main_window.h"
#include "platform/form.h"

namespace {

namespace fs = std::filesystem;

struct NamedForm {
  const char* name;
  const platform::FormLayout& layout;
};

std::vector<NamedForm> Forms() {
  return {{"mainWindow", app::MainWindowLayout()}, {"aboutWindow", app::AboutWindowLayout()}};
}

std::set<std::string, std::less<>> ControlNames(const platform::FormLayout& layout) {
  std::set<std::string, std::less<>> names;
  for (const platform::ControlRow& row : layout.controls) names.emplace(row.name);
  return names;
}

TEST(LayoutNames, EveryHandlerNamedInTheTablesIsRegistered) {
  app::RegisterHandlers();
  for (const NamedForm& form : Forms()) {
    SCOPED_TRACE(form.name);
    auto expectRegistered = [](std::string_view handler, std::string_view where) {
      if (handler.empty()) return;
      EXPECT_NE(platform::FindHandler(handler), nullptr) << handler << " (" << where << ")";
    };
    expectRegistered(form.layout.onCreated, "onCreated");
    for (const platform::ControlRow& row : form.layout.controls) {
      const std::string at = std::string(row.name) + ".";
      expectRegistered(row.onClicked, at + "onClicked");
      expectRegistered(row.onSelectionChanged, at + "onSelectionChanged");
      expectRegistered(row.onTextChanged, at + "onTextChanged");
      expectRegistered(row.onRightButtonDown, at + "onRightButtonDown");
    }
  }
  EXPECT_NE(platform::FindHandler(app::MainWindowLayout().onCreated), nullptr)
      << "the main window's created event is named and registered";
}

TEST(LayoutNames, EveryControlATableNamesIsInThatTable) {
  for (const NamedForm& form : Forms()) {
    SCOPED_TRACE(form.name);
    const auto names = ControlNames(form.layout);
    auto expectControl = [&](std::string_view control, std::string_view where) {
      if (control.empty()) return;
      EXPECT_TRUE(names.contains(control)) << control << " (" << where << ")";
    };
    expectControl(form.layout.initialFocus, "initialFocus");
    expectControl(form.layout.defaultButton, "defaultButton");
    for (const platform::ControlRow& row : form.layout.controls) {
      const std::string at = std::string(row.name) + ".";
      expectControl(row.parent, at + "parent");
      expectControl(row.enterPresses, at + "enterPresses");
    }
  }
}

TEST(LayoutNames, EveryControlTheProgramLooksUpIsInItsTable) {
  const auto mainNames = ControlNames(app::MainWindowLayout());
  const auto aboutNames = ControlNames(app::AboutWindowLayout());
  const std::regex mainLookup(R"(MainControl\(\s*"([^"]*)\")");
  const std::regex aboutLookup(R"(AboutControl\(\s*"([^"]*)\")");
  const std::regex lowerCamel(R"("([a-z][a-z0-9]*[A-Z][A-Za-z0-9]*)\")");

  int files = 0, calls = 0, names = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(ZEZIZIV_APP_SOURCES)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) {
      continue;
    }
    ++files;
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string where = path.filename().string() + ":" + std::to_string(number);
      auto each = [&](const std::regex& pattern, auto check) {
        for (std::sregex_iterator m(line.begin(), line.end(), pattern), end; m != end; ++m) {
          check((*m)[1].str());
        }
      };
      each(mainLookup, [&](const std::string& name) {
        ++calls;
        EXPECT_TRUE(mainNames.contains(name)) << where << ": MainControl(\"" << name << "\")";
      });
      each(aboutLookup, [&](const std::string& name) {
        ++calls;
        EXPECT_TRUE(aboutNames.contains(name)) << where << ": AboutControl(\"" << name << "\")";
      });
      each(lowerCamel, [&](const std::string& name) {
        ++names;
        EXPECT_TRUE(mainNames.contains(name) || aboutNames.contains(name))
            << where << ": \"" << name << "\" names no control of either window";
      });
    }
  }
  // The scan has read the program: a wrong folder or a renamed lookup must not pass unseen.
  EXPECT_GT(files, 10) << ZEZIZIV_APP_SOURCES;
  EXPECT_GT(calls, 10) << "MainControl and AboutControl calls found";
  EXPECT_GT(names, calls) << "lowerCamelCase names found";
}

}  // namespace
