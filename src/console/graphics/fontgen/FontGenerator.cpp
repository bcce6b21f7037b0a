// Build-time tool: reads an 8x16 PCF bitmap font with a Unicode encoding (gzip or plain) and
// writes a C++ source defining glyphOf() for all 256 code-page-437 bytes.
// Usage: keldoran_fontgen FONT.pcf[.gz] OUTPUT.cpp
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/Cp437.h"

namespace keldoran {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

constexpr std::uint32_t kMetricsTable = 1u << 2;
constexpr std::uint32_t kBitmapsTable = 1u << 3;
constexpr std::uint32_t kEncodingsTable = 1u << 5;
constexpr std::uint32_t kAcceleratorsTable = 1u << 1;
constexpr std::uint32_t kBdfAcceleratorsTable = 1u << 8;

constexpr std::uint32_t kByteOrderMsbFirst = 1u << 2;
constexpr std::uint32_t kBitOrderMsbFirst = 1u << 3;
constexpr std::uint32_t kCompressedMetrics = 0x100;

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> readWholeFile(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw FontError("cannot open " + path);
  std::vector<std::uint8_t> data;
  std::array<std::uint8_t, 65536> buffer{};
  for (;;) {
    int got = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got < 0) {
      gzclose(file);
      throw FontError("cannot read " + path);
    }
    if (got == 0) break;
    data.insert(data.end(), buffer.begin(), buffer.begin() + got);
  }
  gzclose(file);
  return data;
}

std::uint32_t u32LeAt(const std::vector<std::uint8_t>& data, std::size_t offset) {
  if (offset + 4 > data.size()) throw FontError("font file is truncated");
  return static_cast<std::uint32_t>(data[offset]) |
         static_cast<std::uint32_t>(data[offset + 1]) << 8 |
         static_cast<std::uint32_t>(data[offset + 2]) << 16 |
         static_cast<std::uint32_t>(data[offset + 3]) << 24;
}

// Bounds-checked reader of one PCF table, honouring the table's own byte order.
class TableReader {
 public:
  TableReader(const std::vector<std::uint8_t>& data, std::size_t offset)
      : data_(data), position_(offset + 4), format_(u32LeAt(data, offset)) {}

  std::uint32_t format() const { return format_; }
  std::size_t position() const { return position_; }
  void skip(std::size_t bytes) {
    need(bytes);
    position_ += bytes;
  }

  std::uint8_t u8() {
    need(1);
    return data_[position_++];
  }
  std::int32_t i16() { return static_cast<std::int16_t>(unsigned16()); }
  std::uint32_t u16() { return unsigned16(); }
  std::int32_t i32() { return static_cast<std::int32_t>(unsigned32()); }

 private:
  void need(std::size_t bytes) const {
    if (position_ + bytes > data_.size()) throw FontError("font file is truncated");
  }
  std::uint32_t unsignedN(int bytes) {
    need(bytes);
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      int at = (format_ & kByteOrderMsbFirst) ? i : bytes - 1 - i;
      value = (value << 8) | data_[position_ + at];
    }
    position_ += bytes;
    return value;
  }
  std::uint32_t unsigned16() { return unsignedN(2); }
  std::uint32_t unsigned32() { return unsignedN(4); }

  const std::vector<std::uint8_t>& data_;
  std::size_t position_ = 0;
  std::uint32_t format_ = 0;
};

struct Metric {
  int leftBearing = 0;
  int rightBearing = 0;
  int ascent = 0;
  int descent = 0;
};

using Glyph = std::array<std::uint8_t, kCellHeight>;

class PcfFont {
 public:
  explicit PcfFont(std::vector<std::uint8_t> data) : data_(std::move(data)) {
    if (data_.size() < 8 || data_[0] != 1 || data_[1] != 'f' || data_[2] != 'c' || data_[3] != 'p')
      throw FontError("not a PCF font");
    // The table directory: a count, then type, format, size and offset of each table.
    std::uint32_t count = u32LeAt(data_, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::size_t entry = 8 + 16 * static_cast<std::size_t>(i);
      tables_[u32LeAt(data_, entry)] = u32LeAt(data_, entry + 12);
    }
    readAccelerators();
    readMetrics();
    readEncodings();
    bitmapsAt_ = tableOffset(kBitmapsTable);
  }

  std::optional<std::uint32_t> glyphIndexOf(char32_t codePoint) const {
    int byte1 = static_cast<int>(codePoint >> 8);
    int byte2 = static_cast<int>(codePoint & 0xFF);
    if (codePoint > 0xFFFF || byte1 < minByte1_ || byte1 > maxByte1_ || byte2 < minByte2_ ||
        byte2 > maxByte2_)
      return std::nullopt;
    std::size_t slot = static_cast<std::size_t>(byte1 - minByte1_) * (maxByte2_ - minByte2_ + 1) +
                       static_cast<std::size_t>(byte2 - minByte2_);
    std::uint32_t index = glyphIndices_[slot];
    if (index == 0xFFFF) return std::nullopt;
    return index;
  }

  Glyph cellOf(std::uint32_t index) const {
    if (index >= metrics_.size()) throw FontError("glyph index out of range");
    const Metric& metric = metrics_[index];
    int width = metric.rightBearing - metric.leftBearing;
    int height = metric.ascent + metric.descent;
    int top = fontAscent_ - metric.ascent;
    if (metric.leftBearing < 0 || metric.rightBearing > kCellWidth || top < 0 ||
        top + height > kCellHeight)
      throw FontError("glyph does not fit an 8x16 cell");

    TableReader bitmaps(data_, bitmapsAt_);
    std::uint32_t format = bitmaps.format();
    std::int32_t glyphCount = bitmaps.i32();
    if (index >= static_cast<std::uint32_t>(glyphCount))
      throw FontError("bitmap index out of range");
    std::size_t offsetsAt = bitmaps.position();
    bitmaps.skip(4 * index);
    std::int32_t glyphOffset = bitmaps.i32();
    std::size_t dataAt = offsetsAt + 4 * static_cast<std::size_t>(glyphCount) + 16;
    int rowPadBytes = 1 << (format & 3);
    int unitBytes = 1 << ((format >> 4) & 3);
    int rowBytes = ((width + 7) / 8 + rowPadBytes - 1) / rowPadBytes * rowPadBytes;
    bool msbBits = (format & kBitOrderMsbFirst) != 0;
    bool msbBytes = (format & kByteOrderMsbFirst) != 0;

    Glyph cell{};
    for (int y = 0; y < height; ++y) {
      std::size_t rowAt = dataAt + static_cast<std::size_t>(glyphOffset) + y * rowBytes;
      if (rowAt + rowBytes > data_.size()) throw FontError("bitmap is truncated");
      for (int x = 0; x < width; ++x) {
        int byteInRow = x / 8;
        // Bytes are swapped within each scan unit when the byte order differs from the bit order.
        if (msbBits != msbBytes) {
          int unitStart = byteInRow / unitBytes * unitBytes;
          byteInRow = unitStart + (unitBytes - 1 - (byteInRow - unitStart));
        }
        std::uint8_t byte = data_[rowAt + byteInRow];
        int bit = msbBits ? 7 - x % 8 : x % 8;
        if ((byte >> bit) & 1)
          cell[top + y] |= static_cast<std::uint8_t>(0x80 >> (metric.leftBearing + x));
      }
    }
    return cell;
  }

 private:
  std::size_t tableOffset(std::uint32_t type) const {
    auto found = tables_.find(type);
    if (found == tables_.end()) throw FontError("PCF table missing");
    return found->second;
  }

  void readAccelerators() {
    std::uint32_t type =
        tables_.count(kBdfAcceleratorsTable) ? kBdfAcceleratorsTable : kAcceleratorsTable;
    TableReader table(data_, tableOffset(type));
    table.skip(8);  // seven flags and a pad byte
    fontAscent_ = table.i32();
    int fontDescent = table.i32();
    if (fontAscent_ + fontDescent != kCellHeight) throw FontError("font is not 16 pixels high");
  }

  void readMetrics() {
    TableReader table(data_, tableOffset(kMetricsTable));
    bool compressed = (table.format() & kCompressedMetrics) != 0;
    int count = compressed ? table.i16() : table.i32();
    for (int i = 0; i < count; ++i) {
      Metric metric;
      if (compressed) {
        metric.leftBearing = table.u8() - 0x80;
        metric.rightBearing = table.u8() - 0x80;
        table.u8();  // advance width
        metric.ascent = table.u8() - 0x80;
        metric.descent = table.u8() - 0x80;
      } else {
        metric.leftBearing = table.i16();
        metric.rightBearing = table.i16();
        table.i16();
        metric.ascent = table.i16();
        metric.descent = table.i16();
        table.u16();  // attributes
      }
      metrics_.push_back(metric);
    }
  }

  void readEncodings() {
    TableReader table(data_, tableOffset(kEncodingsTable));
    minByte2_ = table.i16();
    maxByte2_ = table.i16();
    minByte1_ = table.i16();
    maxByte1_ = table.i16();
    table.i16();  // default character
    if (maxByte2_ < minByte2_ || maxByte1_ < minByte1_) throw FontError("empty encoding table");
    std::size_t slots =
        static_cast<std::size_t>(maxByte2_ - minByte2_ + 1) * (maxByte1_ - minByte1_ + 1);
    for (std::size_t i = 0; i < slots; ++i) glyphIndices_.push_back(table.u16());
  }

  std::vector<std::uint8_t> data_;
  std::map<std::uint32_t, std::size_t> tables_;
  std::vector<Metric> metrics_;
  std::vector<std::uint32_t> glyphIndices_;
  int minByte1_ = 0, maxByte1_ = 0, minByte2_ = 0, maxByte2_ = 0;
  int fontAscent_ = 0;
  std::size_t bitmapsAt_ = 0;
};

bool isBlankCodePoint(char32_t codePoint) {
  return codePoint == 0x20 || codePoint == 0xA0;
}

std::string generate(const PcfFont& font, const std::string& fontName) {
  std::ostringstream out;
  out << "// Generated at build time from " << fontName << "; do not edit.\n"
      << "#include \"console/graphics/Font.h\"\n\n"
      << "namespace keldoran {\nnamespace {\n\n"
      << "constexpr std::array<Glyph, 256> kGlyphs = {{\n";
  int missing = 0;
  for (int code = 0; code < 256; ++code) {
    char32_t codePoint = unicodeOfCp437(static_cast<std::uint8_t>(code));
    Glyph cell{};
    const auto index = font.glyphIndexOf(codePoint);
    if (index) cell = font.cellOf(*index);
    const bool blank =
        std::all_of(cell.begin(), cell.end(), [](std::uint8_t row) { return row == 0; });
    if (blank && !isBlankCodePoint(codePoint)) {
      std::cerr << "keldoran_fontgen: " << fontName
                << (index ? " has a blank glyph" : " has no glyph") << " for code 0x" << std::hex
                << code << " (U+" << static_cast<std::uint32_t>(codePoint) << ")" << std::dec
                << "\n";
      ++missing;
    }
    out << "    {{";
    char hex[8];
    for (int row = 0; row < kCellHeight; ++row) {
      std::snprintf(hex, sizeof hex, "0x%02X", cell[row]);
      out << hex << (row + 1 < kCellHeight ? ", " : "");
    }
    out << "}},  // 0x" << std::hex << code << std::dec << "\n";
  }
  if (missing > 0) throw FontError(std::to_string(missing) + " code-page-437 glyphs missing");
  out << "}};\n\n}  // namespace\n\n"
      << "const Glyph& glyphOf(std::uint8_t code) { return kGlyphs[code]; }\n\n"
      << "}  // namespace keldoran\n";
  return out.str();
}

}  // namespace
}  // namespace keldoran

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: keldoran_fontgen FONT.pcf[.gz] OUTPUT.cpp\n";
    return 2;
  }
  try {
    keldoran::PcfFont font(keldoran::readWholeFile(argv[1]));
    std::string source =
        keldoran::generate(font, std::filesystem::path(argv[1]).filename().string());
    // Written whole to a temporary name first, so a failed run leaves no half file behind.
    std::filesystem::path output(argv[2]);
    std::filesystem::path temporary = output;
    temporary += ".tmp";
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      file << source;
      if (!file.flush()) throw keldoran::FontError("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, output);
  } catch (const std::exception& error) {
    std::cerr << "keldoran_fontgen: " << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
