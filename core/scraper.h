#pragma once
// Cuts the results out of a decoded result page of the search service. There is no HTML
// parser: every cut is a plain search for a fixed marker with the text rules, and
// nothing is decoded (entities and percent-escapes stay as the page has them).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// One text per result entry of a section; element 1 is whatever precedes the first entry.
using ResultBlocks = std::vector<std::string>;

// One result. A record text "{thumbnail|link|title}" that the split yields no field
// from gives the empty record; "{||}" gives a record that is not empty but has three
// empty fields.
struct VideoRecord {
  std::string thumbnail, link, title;
  bool isEmpty = true;
};

// The results section of a page without its wrapper markup; "" when the page lacks the
// body or section markers.
std::string ExtractResultsBlock(std::string_view page);

ResultBlocks SplitResultBlocks(std::string_view section);

// "{" thumbnail "|" link "|" title "}" of one block. The link is taken from behind the
// service's redirect prefix, which is built from `serviceBase`.
std::string ExtractRecordText(std::string_view block, std::string_view serviceBase);

VideoRecord ParseRecordText(std::string_view recordText);

// How a selection is found again: the record text of the first block whose record text
// contains `title` (by FindText's rule), or "" when none does. An empty title is found in
// every record text. The title is prepared for searching once, so the whole search is
// linear in the blocks and the title.
std::string FirstRecordContaining(const ResultBlocks& blocks, std::string_view title,
                                  std::string_view serviceBase);

// The listing rule: the record of a block with surrounding spaces trimmed, or nothing
// when the block holds no part of a record ("{||}").
std::optional<VideoRecord> ListedRecord(std::string_view block, std::string_view serviceBase);

}  // namespace core
