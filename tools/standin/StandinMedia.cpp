#include "tools/standin/StandinMedia.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace standin {
namespace {

class BitWriter {
 public:
  void put(unsigned code, int length) {
    for (int i = length - 1; i >= 0; --i) {
      current_ = static_cast<unsigned char>((current_ << 1) | ((code >> i) & 1u));
      if (++count_ == 8) flushByte();
    }
  }
  std::string finish() {
    while (count_ != 0) {
      current_ = static_cast<unsigned char>((current_ << 1) | 1u);
      if (++count_ == 8) flushByte();
    }
    return out_;
  }

 private:
  void flushByte() {
    out_ += static_cast<char>(current_);
    if (current_ == 0xFF) out_ += '\0';  // byte stuffing
    current_ = 0;
    count_ = 0;
  }
  std::string out_;
  unsigned char current_ = 0;
  int count_ = 0;
};

void marker(std::string& out, unsigned char m, const std::string& payload) {
  out += '\xFF';
  out += static_cast<char>(m);
  const std::size_t length = payload.size() + 2;
  out += static_cast<char>((length >> 8) & 0xFF);
  out += static_cast<char>(length & 0xFF);
  out += payload;
}

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string makeSampleJpeg(unsigned seed, int blocks) {
  blocks = std::clamp(blocks, 1, 16);
  const int size = blocks * 8;
  // Standard luminance DC table; an AC table that holds only end-of-block (code "0").
  const unsigned char dcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  unsigned dcCode[12];
  int dcLength[12];
  {
    unsigned code = 0;
    int symbol = 0;
    for (int length = 1; length <= 16; ++length) {
      for (int n = 0; n < dcBits[length - 1]; ++n) {
        dcCode[symbol] = code++;
        dcLength[symbol] = length;
        ++symbol;
      }
      code <<= 1;
    }
  }
  std::string out = "\xFF\xD8";
  marker(out, 0xE0, std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));
  std::string dqt(1, '\0');
  dqt += std::string(64, '\x01');
  marker(out, 0xDB, dqt);
  std::string sof = "\x08";
  sof += static_cast<char>(size >> 8);
  sof += static_cast<char>(size & 0xFF);
  sof += static_cast<char>(size >> 8);
  sof += static_cast<char>(size & 0xFF);
  sof += std::string("\x01\x01\x11\x00", 4);
  marker(out, 0xC0, sof);
  std::string dht(1, '\x00');
  dht.append(reinterpret_cast<const char*>(dcBits), 16);
  for (int i = 0; i < 12; ++i) dht += static_cast<char>(i);
  dht += '\x10';
  dht += '\x01';
  dht += std::string(15, '\0');
  dht += '\0';
  marker(out, 0xC4, dht);
  marker(out, 0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));

  BitWriter bits;
  int previous = 0;
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (int by = 0; by < blocks; ++by) {
    for (int bx = 0; bx < blocks; ++bx) {
      state = state * 1664525u + 1013904223u;
      const int shade = 40 + static_cast<int>((state >> 24) % 180) + (bx + by) * 2;
      const int dc = (std::clamp(shade, 0, 255) - 128) * 8;
      const int diff = dc - previous;
      previous = dc;
      int magnitude = diff < 0 ? -diff : diff;
      int category = 0;
      while (magnitude > 0) {
        ++category;
        magnitude >>= 1;
      }
      bits.put(dcCode[category], dcLength[category]);
      if (category > 0) {
        const unsigned value = diff >= 0 ? static_cast<unsigned>(diff) : static_cast<unsigned>(diff + (1 << category) - 1);
        bits.put(value, category);
      }
      bits.put(0, 1);  // end of block
    }
  }
  out += bits.finish();
  out += "\xFF\xD9";
  return out;
}

const std::vector<Place>& swissPlaces() {
  static const std::vector<Place> places = {
      {1000, "1000", "Lausanne", "vd", 22, 2225, 46.5197, 6.6323},
      {1003, "1003", "Lausanne", "vd", 22, 2225, 46.5191, 6.6336},
      {1201, "1201", "Genève", "ge", 25, 2500, 46.2102, 6.1424},
      {1204, "1204", "Genève", "ge", 25, 2500, 46.2017, 6.1469},
      {1700, "1700", "Fribourg", "fr", 10, 1004, 46.8065, 7.1620},
      {1950, "1950", "Sion", "vs", 23, 2306, 46.2331, 7.3606},
      {2000, "2000", "Neuchâtel", "ne", 24, 2400, 46.9900, 6.9293},
      {2500, "2500", "Biel/Bienne", "be", 2, 246, 47.1368, 7.2468},
      {2800, "2800", "Delémont", "ju", 26, 2601, 47.3653, 7.3445},
      {3000, "3000", "Bern", "be", 2, 246, 46.9480, 7.4474},
      {3011, "3011", "Bern", "be", 2, 246, 46.9479, 7.4446},
      {3600, "3600", "Thun", "be", 2, 250, 46.7580, 7.6280},
      {3920, "3920", "Zermatt", "vs", 23, 2310, 46.0207, 7.7491},
      {4001, "4001", "Basel", "bs", 12, 1200, 47.5596, 7.5886},
      {4051, "4051", "Basel", "bs", 12, 1200, 47.5540, 7.5860},
      {4410, "4410", "Liestal", "bl", 13, 1303, 47.4840, 7.7350},
      {4500, "4500", "Solothurn", "so", 11, 1109, 47.2088, 7.5323},
      {5000, "5000", "Aarau", "ag", 19, 1901, 47.3925, 8.0444},
      {5400, "5400", "Baden", "ag", 19, 1902, 47.4733, 8.3059},
      {6000, "6000", "Luzern", "lu", 3, 316, 47.0502, 8.3093},
      {6003, "6003", "Luzern", "lu", 3, 316, 47.0480, 8.3050},
      {6300, "6300", "Zug", "zg", 9, 900, 47.1662, 8.5155},
      {6430, "6430", "Schwyz", "sz", 5, 501, 47.0207, 8.6530},
      {6500, "6500", "Bellinzona", "ti", 21, 2101, 46.1946, 9.0244},
      {6600, "6600", "Locarno", "ti", 21, 2104, 46.1709, 8.7995},
      {6900, "6900", "Lugano", "ti", 21, 2105, 46.0037, 8.9511},
      {7000, "7000", "Chur", "gr", 18, 1848, 46.8499, 9.5329},
      {7500, "7500", "St. Moritz", "gr", 18, 1843, 46.4908, 9.8355},
      {8001, "8001", "Zürich", "zh", 1, 112, 47.3717, 8.5423},
      {8004, "8004", "Zürich", "zh", 1, 112, 47.3780, 8.5210},
      {8050, "8050", "Zürich", "zh", 1, 112, 47.4110, 8.5440},
      {8200, "8200", "Schaffhausen", "sh", 14, 1403, 47.6970, 8.6340},
      {8400, "8400", "Winterthur", "zh", 1, 110, 47.5001, 8.7241},
      {8500, "8500", "Frauenfeld", "tg", 20, 2003, 47.5536, 8.8987},
      {8750, "8750", "Glarus", "gl", 8, 800, 47.0404, 9.0680},
      {9000, "9000", "St. Gallen", "sg", 17, 1721, 47.4245, 9.3767},
      {9050, "9050", "Appenzell", "ai", 16, 1600, 47.3307, 9.4086},
      {9100, "9100", "Herisau", "ar", 15, 1501, 47.3860, 9.2790},
      {6370, "6370", "Stans", "nw", 7, 700, 46.9580, 8.3660},
      {6060, "6060", "Sarnen", "ow", 6, 600, 46.8960, 8.2460},
      {6460, "6460", "Altdorf", "ur", 4, 400, 46.8804, 8.6444},
  };
  return places;
}

std::optional<Place> findPlace(const std::string& zipOrName) {
  const std::string wanted = lower(zipOrName);
  for (const auto& place : swissPlaces()) {
    if (wanted == place.zip || wanted == lower(place.name)) return place;
  }
  return std::nullopt;
}

std::vector<Place> placesMatching(const std::string& text) {
  std::vector<Place> out;
  if (text.empty()) return out;
  const std::string wanted = lower(text);
  for (const auto& place : swissPlaces()) {
    const std::string zip = place.zip;
    const std::string name = lower(place.name);
    if (zip.compare(0, wanted.size(), wanted) == 0 || name.compare(0, wanted.size(), wanted) == 0) {
      out.push_back(place);
    }
  }
  return out;
}

double distanceKm(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kRadius = 6371.0;
  constexpr double kRad = M_PI / 180.0;
  const double dLat = (lat2 - lat1) * kRad;
  const double dLon = (lon2 - lon1) * kRad;
  const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
  return 2 * kRadius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

}  // namespace standin
