// Laid-out texts kept for reuse (see text_layouts.h): the GBK text turned into pango's UTF-8
// with its mnemonic underline, laid out once per text, font, width and flags, and kept in a
// bounded table whose least recently used layout goes first.

#include "platform/text_layouts.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

#include "core/encoding.h"
#include "platform/gdi.h"

namespace platform::internal {
namespace {

struct Prepared {
  std::string utf8;
  int underlineStart = -1;  // UTF-8 byte range of the mnemonic character
  int underlineEnd = -1;
};

// Line breaks become "\n" (or go, on one line), and "&x" marks x as the mnemonic while "&&"
// stands for "&". Works on whole GBK characters so a trail byte is never taken for "&".
Prepared Prepare(std::string_view gbk, uint32_t format) {
  std::string out;
  out.reserve(gbk.size());
  size_t mnemonic = std::string::npos, mnemonicLength = 0;
  bool prefix = !(format & DT_NOPREFIX);
  bool single = format & DT_SINGLELINE;
  for (size_t i = 0; i < gbk.size();) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    if (core::IsLeadByte(char(c)) && i + 1 < gbk.size()) {
      out.append(gbk.substr(i, 2));
      i += 2;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < gbk.size() && gbk[i + 1] == '\n') ++i;
      if (!single) out.push_back('\n');
      ++i;
      continue;
    }
    if (c == '&' && prefix) {
      if (i + 1 < gbk.size() && gbk[i + 1] == '&') {
        out.push_back('&');
        i += 2;
        continue;
      }
      if (i + 1 < gbk.size() && mnemonic == std::string::npos) {
        mnemonic = out.size();
        unsigned char next = static_cast<unsigned char>(gbk[i + 1]);
        mnemonicLength = core::IsLeadByte(char(next)) && i + 2 < gbk.size() ? 2 : 1;
      }
      ++i;
      continue;
    }
    out.push_back(char(c));
    ++i;
  }
  Prepared p;
  if (mnemonic == std::string::npos) {
    p.utf8 = core::GbkToUtf8Lossy(out);
    return p;
  }
  std::string before = core::GbkToUtf8Lossy(std::string_view(out).substr(0, mnemonic));
  std::string marked = core::GbkToUtf8Lossy(std::string_view(out).substr(mnemonic, mnemonicLength));
  std::string after = core::GbkToUtf8Lossy(std::string_view(out).substr(mnemonic + mnemonicLength));
  p.underlineStart = int(before.size());
  p.underlineEnd = int(before.size() + marked.size());
  p.utf8 = before + marked + after;
  return p;
}

// What a layout depends on. Flags that only place or clip the block are left out, and so is
// the width where the layout has none.
struct Key {
  Hgdiobj font = 0;
  uint32_t format = 0;
  int width = -1;
  std::string gbk;
  bool operator==(const Key&) const = default;
};

constexpr uint32_t kLayoutFlags =
    DT_CENTER | DT_RIGHT | DT_WORDBREAK | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;

struct KeyHash {
  size_t operator()(const Key& key) const {
    size_t h = std::hash<std::string>()(key.gbk);
    for (size_t part : {size_t(key.font), size_t(key.format), size_t(uint32_t(key.width))}) {
      h ^= part + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    return h;
  }
};

Key KeyFor(DcData& dc, std::string_view gbk, uint32_t format, int width) {
  Key key{DcFontHandle(dc), format & kLayoutFlags, -1, std::string(gbk)};
  const bool single = format & DT_SINGLELINE;
  if ((format & DT_WORDBREAK) && !single) {
    key.width = std::max(1, width);
  } else if ((format & DT_END_ELLIPSIS) && width > 0) {
    key.width = width;
  }
  return key;
}

LaidOutText Make(DcData& dc, const Key& key) {
  GdiObject& font = DcFont(dc);
  PangoLayout* layout = pango_cairo_create_layout(ContextOf(dc));
  pango_layout_set_font_description(layout, font.font);
  Prepared text = Prepare(key.gbk, key.format);
  pango_layout_set_text(layout, text.utf8.data(), int(text.utf8.size()));
  PangoAttrList* attributes = pango_attr_list_new();
  if (font.underline) {
    pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  }
  if (text.underlineStart >= 0) {
    PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    underline->start_index = unsigned(text.underlineStart);
    underline->end_index = unsigned(text.underlineEnd);
    pango_attr_list_insert(attributes, underline);
  }
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);

  pango_layout_set_alignment(layout, (key.format & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                     : (key.format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                               : PANGO_ALIGN_LEFT);
  if (key.width > 0) {
    pango_layout_set_width(layout, key.width * PANGO_SCALE);
    const bool wrapped = (key.format & DT_WORDBREAK) && !(key.format & DT_SINGLELINE);
    if (wrapped) {
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    } else {
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
  }
  LaidOutText made;
  made.layout = layout;
  made.placeBlock = key.width < 0;
  pango_layout_get_pixel_extents(layout, nullptr, &made.logical);
  return made;
}

class LayoutTable {
 public:
  const LaidOutText& Get(DcData& dc, std::string_view gbk, uint32_t format, int width) {
    Key key = KeyFor(dc, gbk, format, width);
    if (key.gbk.size() > kLongestKeptText) {
      Release(uncounted_);
      uncounted_ = Make(dc, key);
      return uncounted_;
    }
    if (auto found = index_.find(key); found != index_.end()) {
      entries_.splice(entries_.begin(), entries_, found->second);
      return found->second->second;
    }
    LaidOutText made = Make(dc, key);
    entries_.emplace_front(std::move(key), made);
    index_.emplace(entries_.front().first, entries_.begin());
    while (entries_.size() > kKeptLayouts) {
      auto last = std::prev(entries_.end());
      Release(last->second);
      index_.erase(last->first);
      entries_.erase(last);
    }
    return entries_.front().second;
  }

  size_t Count() const { return entries_.size(); }

  void Clear() {
    for (auto& entry : entries_) Release(entry.second);
    index_.clear();
    entries_.clear();
    Release(uncounted_);
  }

 private:
  static void Release(LaidOutText& text) {
    if (text.layout) g_object_unref(text.layout);
    text = {};
  }

  using Entries = std::list<std::pair<Key, LaidOutText>>;  // most recently used first
  Entries entries_;
  std::unordered_map<Key, Entries::iterator, KeyHash> index_;
  LaidOutText uncounted_;  // the last text too long to keep
};

LayoutTable& Table() {
  static auto* table = new LayoutTable;  // its layouts live until the window system stops
  return *table;
}

}  // namespace

const LaidOutText& LayOutText(DcData& dc, std::string_view gbk, uint32_t format, int width) {
  return Table().Get(dc, gbk, format, width);
}

size_t KeptLayoutCount() { return Table().Count(); }

void ForgetLaidOutTexts() { Table().Clear(); }

}  // namespace platform::internal
