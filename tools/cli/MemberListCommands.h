#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// favourites [add ID | remove ID | clear | sync]; jobs [sync | add NAME [search options] | enable ID |
// disable ID | remove ID | clear]. Both need a logged-in member.
int runFavourites(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int runJobs(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace cli
