#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// adverts [search options] [--pages N], show ID, viewed, seller USERID, own, activate|deactivate|delete ID.
int runAdverts(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int runShow(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int runViewed(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int runSeller(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int runOwn(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int runActivate(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int runDeactivate(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int runDelete(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

// An advert's price as the lists and the advert page show it: the app's price text, or nothing for an
// advert without a price (0.001 or less).
std::string shownPrice(double price);

}  // namespace cli
