// The baseline of startup_bench: the least a program can do to show the same window, a bare
// SDL2 window of the main window's size, with the same SDL settings as our sdl back-end,
// painted with one pango text in the same font chain through cairo on the software window
// surface. It prints "presented" once the frame is on the screen and ends at once.
//
// It stands outside the layers on purpose: it is what the program is measured against.
#include <SDL.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstdlib>

int main() {
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 2;
  }
  SDL_Rect bounds{0, 0, 1280, 1024};
  SDL_GetDisplayBounds(0, &bounds);
  const int width = 575, height = 550;
  SDL_Window* window = SDL_CreateWindow("bare", (bounds.w - width) / 2, (bounds.h - height) / 2,
                                        width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (window == nullptr) return 3;
  SDL_ShowWindow(window);
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (target == nullptr) return 4;

  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(target->pixels),
                                          CAIRO_FORMAT_ARGB32, target->w, target->h, target->pitch);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 46 / 255.0, 62 / 255.0);
  cairo_paint(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(
      "微软雅黑,Microsoft YaHei,WenQuanYi Micro Hei,Noto Sans CJK SC,sans-serif Bold");
  pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "视频预览", -1);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, 400, 57);
  pango_cairo_show_layout(cr, layout);
  cairo_surface_flush(surface);
  SDL_UpdateWindowSurface(window);

  std::printf("presented\n");
  std::fflush(stdout);
  // Ends like the program does: no tear-down before the process goes.
  std::_Exit(0);
}
