/*
 * Reads a binary file of 68000 single-instruction tests into Test records. readFile loads the
 * whole file, at most 64 MiB, then walks it with Reader. Reader is a cursor that checks every read
 * against the end; once a read falls short it stays failed and returns zeros or empty text. Each
 * test is a block headed by its byte size and a magic number. It holds the name, the initial and
 * final State (read by readState) and a transaction block, of which only the cycle count is kept.
 */
#include "vectors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace m68kvectors {
namespace {

constexpr std::uint32_t fileMagic = 0x1A3F5D71;
constexpr std::uint32_t testMagic = 0xABC12367;
constexpr std::uint32_t nameMagic = 0x89ABCDEF;
constexpr std::uint32_t stateMagic = 0x01234567;
constexpr std::uint32_t transactionsMagic = 0x456789AB;
// The largest file read: the biggest of the full vector sets (MOVEM.l, 8,065
// tests) is under 8 MiB.
constexpr std::size_t fileLimit = std::size_t(64) << 20;

// A bounds-checked little-endian reader over the file's bytes.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    std::size_t position() const { return pos_; }
    void seek(std::size_t pos)
    {
        if (pos > bytes_.size())
            ok_ = false;
        else
            pos_ = pos;
    }
    std::uint32_t u32()
    {
        if (!need(4))
            return 0;
        std::uint32_t v = std::uint32_t(bytes_[pos_]) | std::uint32_t(bytes_[pos_ + 1]) << 8 |
                          std::uint32_t(bytes_[pos_ + 2]) << 16 | std::uint32_t(bytes_[pos_ + 3]) << 24;
        pos_ += 4;
        return v;
    }
    std::uint16_t u16()
    {
        if (!need(2))
            return 0;
        std::uint16_t v = std::uint16_t(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    std::string text(std::uint32_t length)
    {
        if (!need(length))
            return {};
        std::string s(reinterpret_cast<const char*>(&bytes_[pos_]), length);
        pos_ += length;
        return s;
    }

private:
    // pos_ never exceeds the size, since seek refuses that, so the subtraction cannot wrap. Once
    // ok_ is false it stays false.
    bool need(std::size_t n)
    {
        if (!ok_ || bytes_.size() - pos_ < n)
            ok_ = false;
        return ok_;
    }
    const std::vector<std::uint8_t>& bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

bool readState(Reader& r, State& s)
{
    r.u32();  // byte size
    if (r.u32() != stateMagic)
        return false;
    for (auto& v : s.d)
        v = r.u32();
    for (auto& v : s.a)
        v = r.u32();
    s.usp = r.u32();
    s.ssp = r.u32();
    s.sr = r.u32();
    s.pc = r.u32();
    s.prefetch[0] = r.u32();
    s.prefetch[1] = r.u32();
    std::uint32_t count = r.u32();
    // Checked before resize, so a corrupt count cannot ask for an allocation of billions of
    // entries. Each entry takes six bytes: a 32-bit address and a 16-bit word.
    if (!r.ok() || count > 1 << 20)
        return false;
    s.ram.resize(count);
    for (auto& w : s.ram) {
        w.address = r.u32();
        w.value = r.u16();
    }
    return r.ok();
}

}  // namespace

bool readFile(const std::string& path, std::vector<Test>& tests, std::string& error)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        error = "cannot open: " + std::string(std::strerror(errno));
        return false;
    }
    // Read whole, but never more than the largest file there is reason for: a
    // device or a pipe that never ends is refused, not read until memory runs out.
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
        // bytes.size() never exceeds fileLimit, so the subtraction does not wrap. A file of
        // exactly 64 MiB is read; one byte more is refused.
        if (n > fileLimit - bytes.size()) {
            error = "larger than " + std::to_string(fileLimit >> 20) + " MiB: not a test-vector file";
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (std::ferror(f.get())) {
        error = "cannot read: " + std::string(std::strerror(errno));
        return false;
    }

    Reader r(bytes);
    if (r.u32() != fileMagic) {
        error = "not a test-vector file";
        return false;
    }
    std::uint32_t count = r.u32();
    tests.clear();
    for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
        Test t;
        // The block size counts from here, its own four bytes included, so start + size is where
        // the next test begins.
        const std::size_t start = r.position();
        const std::uint32_t size = r.u32();
        if (r.u32() != testMagic)
            break;
        r.u32();  // name block size
        if (r.u32() != nameMagic)
            break;
        t.name = r.text(r.u32());
        if (!readState(r, t.initial) || !readState(r, t.final))
            break;
        const std::size_t transactions = r.position();
        r.u32();  // byte size
        if (r.u32() != transactionsMagic)
            break;
        t.cycles = r.u32();
        r.seek(transactions);
        // Skips the rest of the transaction block. A size that points past the file's end fails
        // the reader and ends the loop.
        r.seek(start + size);
        if (!r.ok())
            break;
        tests.push_back(std::move(t));
    }
    // A break leaves fewer tests than announced. The message gives the index of the first test not
    // read: "malformed test 3" when tests 0 to 2 were read.
    if (!r.ok() || tests.size() != count) {
        error = "malformed test " + std::to_string(tests.size());
        return false;
    }
    return true;
}

}  // namespace m68kvectors
