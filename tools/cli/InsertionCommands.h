#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Posting a new advert and editing an own one, through the advert manager as the insertion form does:
// its setters, the local validation, then the send chain (save, upload the photos, activate).
int runPost(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int runEdit(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace cli
