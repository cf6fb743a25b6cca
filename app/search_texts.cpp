#include "app/search_texts.h"

#include "core/encoding.h"

// Written here in UTF-8 and converted once; every text inside the window system is GBK.
namespace app {

std::string PageLabelText(int32_t pageNumber) {
  static const std::string prefix = core::Utf8ToGbk("当前页面：");
  return prefix + std::to_string(pageNumber);
}

const std::string& NotFoundEntryText() {
  static const std::string text = core::Utf8ToGbk("抱歉，没有找到相关视频,换个关键字在试图吧:)");
  return text;
}

const std::string& NoPreviousPageText() {
  static const std::string text = core::Utf8ToGbk("没有上一页啦！这是最后一页");
  return text;
}

const std::string& MessageCaptionText() {
  static const std::string text = core::Utf8ToGbk("信息：");
  return text;
}

}  // namespace app
