/*
 * Two image generators and a place lookup. makeSampleJpeg writes a greyscale baseline JPEG made of
 * flat-shaded blocks: only the DC differences are Huffman-coded through BitWriter, and each block
 * ends straight after its DC value. makeBannerPng paints an RGB canvas with rectangles and a 5 x 7
 * glyph font. It then wraps the rows in PNG chunks that hold stored (uncompressed) deflate blocks,
 * an Adler-32 trailer and a CRC per chunk. The place functions search one static table of Swiss
 * zips by exact or prefix match, and distanceKm gives the great-circle distance between two
 * coordinates.
 */
#include "tools/standin/StandinMedia.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace standin {
namespace {

// Packs codes most significant bit first into the bytes of a JPEG entropy-coded segment.
class BitWriter {
 public:
  void put(unsigned code, int length) {
    for (int i = length - 1; i >= 0; --i) {
      current_ = static_cast<unsigned char>((current_ << 1) | ((code >> i) & 1u));
      if (++count_ == 8) flushByte();
    }
  }
  // Pads a partial last byte with 1 bits, as JPEG expects. When no partial byte is pending,
  // nothing is added.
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

// Writes 0xFF, the marker code, a big-endian length that counts its own two bytes plus the
// payload, and then the payload.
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
  // Clamped to 1..16 blocks per side, so the image is 8 to 128 pixels square.
  blocks = std::clamp(blocks, 1, 16);
  const int size = blocks * 8;
  // Standard luminance DC table; an AC table that holds only end-of-block (code "0").
  const unsigned char dcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  unsigned dcCode[12];
  int dcLength[12];
  {
    // Builds canonical Huffman codes. Within one length the codes count up, and moving to the next
    // length appends a 0 bit. With dcBits, symbol 0 gets "00" and symbols 1 to 5 get "010" to
    // "110".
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
  // One quantization table of all ones, so each DC coefficient is stored unscaled.
  std::string dqt(1, '\0');
  dqt += std::string(64, '\x01');
  marker(out, 0xDB, dqt);
  // Frame header: precision, then height and width (equal, because the image is square), then the
  // single component.
  std::string sof = "\x08";
  sof += static_cast<char>(size >> 8);
  sof += static_cast<char>(size & 0xFF);
  sof += static_cast<char>(size >> 8);
  sof += static_cast<char>(size & 0xFF);
  sof += std::string("\x01\x01\x11\x00", 4);
  marker(out, 0xC0, sof);
  // DC table 0 with the counts above and symbols 0..11. Then AC table 0 (class 1 in the high
  // nibble), which holds one code of length 1 for symbol 0, the end-of-block.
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
  // The seed is mixed once. Each block then steps a linear congruential generator, and its top
  // byte picks the shade.
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (int by = 0; by < blocks; ++by) {
    for (int bx = 0; bx < blocks; ++bx) {
      state = state * 1664525u + 1013904223u;
      // The shade is 40..219 plus a diagonal ramp of 2 per block step, and is clamped to 0..255
      // below.
      const int shade = 40 + static_cast<int>((state >> 24) % 180) + (bx + by) * 2;
      // For an 8 x 8 block of constant value p, the DCT's DC coefficient is 8 x (p - 128). A shade
      // of 200 therefore gives 576.
      const int dc = (std::clamp(shade, 0, 255) - 128) * 8;
      // Each DC is coded as the difference from the previous block's DC, running through the whole
      // image in row order.
      const int diff = dc - previous;
      previous = dc;
      // The category is the bit length of |diff|: 576 needs 10 bits, so it is category 10.
      int magnitude = diff < 0 ? -diff : diff;
      int category = 0;
      while (magnitude > 0) {
        ++category;
        magnitude >>= 1;
      }
      bits.put(dcCode[category], dcLength[category]);
      if (category > 0) {
        // A negative difference is sent as diff + 2^category - 1; for example -3 in category 2
        // becomes 0, sent as the bits "00". Positive differences are sent as they are.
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

namespace {

// 5 x 7 glyphs, one byte per row, the low five bits from left to right.
const std::uint8_t* bannerGlyph(char c) {
  static const struct {
    char c;
    std::uint8_t rows[7];
  } kGlyphs[] = {
      {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
      {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
      {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
      {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
      {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
      {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
      {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}}, {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
      {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}}, {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
      {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
  };
  // Searches the table in order. Any character not in it, lower-case letters included, falls back
  // to the last entry, the blank.
  for (const auto& g : kGlyphs)
    if (g.c == c) return g.rows;
  return kGlyphs[sizeof kGlyphs / sizeof kGlyphs[0] - 1].rows;
}

// RGB bytes in row order, 3 per pixel, width x height x 3 long.
struct BannerCanvas {
  int width, height;
  std::vector<std::uint8_t> rgb;
  void fill(int x0, int y0, int w, int h, std::uint32_t color) {
    // Drawing is clipped to the canvas. A rectangle partly outside is cut, and one wholly outside
    // draws nothing.
    for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) {
        auto* p = &rgb[static_cast<std::size_t>((y * width + x) * 3)];
        p[0] = static_cast<std::uint8_t>(color >> 16);
        p[1] = static_cast<std::uint8_t>(color >> 8);
        p[2] = static_cast<std::uint8_t>(color);
      }
  }
  // Text in capitals, each glyph pixel a `scale` square; answers the width drawn.
  int text(int x, int y, const std::string& s, int scale, std::uint32_t color) {
    // Each glyph sits on a pitch of 6 cells, 5 wide plus a gap. Bit 0x10 is the leftmost column.
    for (std::size_t i = 0; i < s.size(); ++i)
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (bannerGlyph(s[i])[row] & (0x10 >> col))
            fill(x + static_cast<int>(i) * 6 * scale + col * scale, y + row * scale, scale, scale, color);
    // The width drawn has no trailing gap: "-50%" at scale 2 is 4 x 12 - 2 = 46 pixels.
    return static_cast<int>(s.size()) * 6 * scale - scale;
  }
};

// Bitwise CRC-32 over a chunk's type and data, which PNG stores after each chunk.
std::uint32_t pngCrc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putBigEndian32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length field counts only the data, while the CRC covers the type and the data.
void pngChunk(std::string& out, const char* type, const std::string& data) {
  putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  putBigEndian32(out, pngCrc32(body));
}

}  // namespace

std::string makeBannerPng(int width, int height) {
  // The clamps keep the canvas non-empty and bounded, at most 2048 x 1024 x 3 bytes.
  width = std::clamp(width, 40, 2048);
  height = std::clamp(height, 20, 1024);
  BannerCanvas canvas{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3))};
  constexpr std::uint32_t kOrange = 0xF07D00, kWhite = 0xFFFFFF, kDark = 0x7A3C00;
  canvas.fill(0, 0, width, height, kOrange);
  // A dark strip along the bottom, height / 12 rows high (1 row at the minimum height of 20).
  canvas.fill(0, height - height / 12, width, height / 12, kDark);
  // The cell scale makes the 7-row text fill half the height. At height 140 the scale is 10, the
  // text is 70 rows, and textTop is 35.
  const int scale = std::max(1, height / 14);
  const int textTop = (height - 7 * scale) / 2;
  // The brand text starts at a left margin of height / 4. Its returned width feeds the room check
  // for the offer box.
  const int brand = canvas.text(height / 4, textTop, "KIVANO PREMIUM", scale, kWhite);
  // The offer in a white box on the right, when there is room for it.
  const int offerScale = std::max(1, scale);
  // Four glyphs of "-50%" plus 3 cells of padding on each side.
  const int offerWidth = 4 * 6 * offerScale - offerScale + 2 * offerScale * 3;
  const int offerX = width - offerWidth - height / 4;
  // The box is drawn only when it starts more than 4 cells past the end of the brand text. Narrow
  // banners leave the offer out.
  if (offerX > height / 4 + brand + scale * 4) {
    canvas.fill(offerX, textTop - offerScale * 3, offerWidth, 7 * offerScale + offerScale * 6, kWhite);
    canvas.text(offerX + offerScale * 3, textTop, "-50%", offerScale, kOrange);
  }
  const int labelScale = std::max(1, height / 50);
  // The label is placed near the top right, with a margin of 2 label cells from the top.
  canvas.text(width - 7 * 6 * labelScale - labelScale * 2, labelScale * 2, "ANZEIGE", labelScale, kWhite);

  // Rows with filter byte 0, kept in stored (uncompressed) deflate blocks.
  std::string raw;
  // Each row is prefixed with filter byte 0 (no filter), so raw holds height x (1 + 3 x width)
  // bytes. At 40 x 20 that is 20 x 121 = 2420.
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(&canvas.rgb[static_cast<std::size_t>(y * width * 3)]),
               static_cast<std::size_t>(width * 3));
  }
  std::string zlib = "\x78\x01";
  // A stored block carries at most 65535 bytes, and the at == 0 test guarantees at least one
  // block. Each block header is a byte holding the final flag, then LEN in little-endian order,
  // then NLEN, its ones' complement.
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n >= raw.size();
    zlib += static_cast<char>(last ? 1 : 0);
    zlib += static_cast<char>(n & 0xFF);
    zlib += static_cast<char>(n >> 8);
    zlib += static_cast<char>(~n & 0xFF);
    zlib += static_cast<char>((~n >> 8) & 0xFF);
    zlib.append(raw, at, n);
    at += n;
    if (last) break;
  }
  // Adler-32 of the uncompressed bytes with modulus 65521, appended big-endian as the zlib
  // trailer.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  putBigEndian32(zlib, (b << 16) | a);

  // The PNG signature, then IHDR, one IDAT holding the whole zlib stream, and an empty IEND.
  std::string png = "\x89PNG\r\n\x1A\n";
  std::string header;
  putBigEndian32(header, static_cast<std::uint32_t>(width));
  putBigEndian32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  pngChunk(png, "IHDR", header);
  pngChunk(png, "IDAT", zlib);
  pngChunk(png, "IEND", "");
  return png;
}

const std::vector<Place>& swissPlaces() {
  // Built once, on the first call. The table is not sorted by zip, and both search functions keep
  // its order.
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
  // The lowered text is compared to the zip as it stands, and digits are unchanged by lowering.
  // The first entry that matches wins, so "Lausanne" returns the 1000 entry and never 1003.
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
    // A prefix test: compare gives 0 only when the first wanted.size() characters equal wanted, so
    // a text longer than the field never matches. "80" matches 8001, 8004 and 8050. A place whose
    // zip and name both match is still added only once.
    if (zip.compare(0, wanted.size(), wanted) == 0 || name.compare(0, wanted.size(), wanted) == 0) {
      out.push_back(place);
    }
  }
  return out;
}

// Haversine formula on a sphere of radius 6371 km. From 3000 Bern to 8001 Zürich it gives about 95
// km.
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
