#include "rf/touchstone_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define KORVEX_HAVE_PREAD 1
#endif

#include "rf/file_gate.h"
#include "rf/large_memory.h"
#include "rf/number_text.h"
#include "rf/number_token.h"
#include "rf/option_line.h"
#include "rf/read_budget.h"
#include "rf/renormalize.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_writer.h"
#include "rf/ways_in.h"

namespace korvex {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using ValueFormat = PairFormat;

// The chart reader and the shared reader read the same layout and values, the port count by one
// name rule; they differ in what the header keeps. A text read without a name takes its port count
// from the data. The component library's part files take real and imaginary parts where no format
// is named, as the library has always been written.
enum class Flavor { chart, shared, part };

// What each byte is to the tokeniser, looked up once per byte in the hot loop.
enum : std::uint8_t { kSpace = 1, kBreak = 2, kBang = 4 };
constexpr auto kByteClass = [] {
    std::array<std::uint8_t, 256> t{};
    for (const unsigned char c : {' ', '\t', '\v', '\f'}) t[c] = kSpace;
    t['\n'] = t['\r'] = kBreak;
    t['!'] = kBang;
    return t;
}();
inline bool isSpace(char c) {
    return kByteClass[static_cast<unsigned char>(c)] == kSpace;
}
inline bool isBreak(char c) {
    return kByteClass[static_cast<unsigned char>(c)] == kBreak;
}
inline bool endsToken(char c) {
    return kByteClass[static_cast<unsigned char>(c)] != 0;
}
inline bool isDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}
inline char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// oldOrderMarker: a comment after the values of a data line that holds kOldOrderMarker.
enum class LineKind : std::uint8_t { comment, option, keyword, badToken, oldOrderMarker };

// A line or token that is not a number of the data, in text order. `token` counts the data tokens
// before it: within its chunk while tokenising, within the whole text once the chunks are joined.
struct Event {
    LineKind kind;
    std::uint64_t token;
    std::string_view text;
};

// The decimals instruments write ("-1.234567890e-01", "6000000000"): at most 19 digits and a
// power of ten up to 22 away, read as digits times or over an exact power of ten. Both are exact
// doubles, so the one rounded product or quotient is the correctly rounded value, the same that
// from_chars gives, in a fraction of its time. Returns the end of the token, or nothing when the
// token is anything else or does not end at a blank, a line end or "!" (from_chars then reads it).
inline const char* shortDecimal(const char* p, const char* const end, double& v) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = *p == '-';
    p += negative;
    std::uint64_t m = 0;
    int digits = 0;
    int scale = 0;  // digits after the point
    while (p < end && isDigit(*p)) {
        m = m * 10 + static_cast<unsigned>(*p++ - '0');
        ++digits;
    }
    if (p < end && *p == '.') {
        ++p;
        // Eight digits at once when there are eight: instruments write nine or more after the point.
        std::uint64_t w = 0;
        if (end - p >= 8 && (std::memcpy(&w, p, 8), true) &&
            ((w & 0xF0F0F0F0F0F0F0F0ull) | (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ==
                0x3333333333333333ull) {
            w -= 0x3030303030303030ull;
            w = w * 10 + (w >> 8);  // pairs of digits
            w = ((w & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
                 ((w >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
                32;
            m = m * 100000000ull + w;
            digits += 8;
            scale += 8;
            p += 8;
        }
        while (p < end && isDigit(*p)) {
            m = m * 10 + static_cast<unsigned>(*p++ - '0');
            ++digits;
            ++scale;
        }
    }
    if (digits == 0 || digits > 19) return nullptr;
    int exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool down = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        int n = 0;
        while (p < end && isDigit(*p) && n < 4) {
            exponent = exponent * 10 + (*p++ - '0');
            ++n;
        }
        if (n == 0 || n == 4) return nullptr;
        if (down) exponent = -exponent;
    }
    if (p < end && !endsToken(*p)) return nullptr;
    const int power = exponent - scale;
    if (m > (std::uint64_t{1} << 53) || power < -22 || power > 22) return nullptr;
    const double x = static_cast<double>(m);
    v = power < 0 ? x / kPow10[-power] : x * kPow10[power];
    if (negative) v = -v;
    return p;
}

// The one walk over the text. Lines end at LF, CRLF or a lone CR; blank lines are skipped; a line
// beginning with "!" is a comment, with "#" an option line, with "[" a keyword line (each trimmed);
// on any other line everything from "!" on is a comment and the rest is cut at blanks into tokens:
// sink.number(value) for a number, sink.bad(token) for anything else. sink.dataLine(start) marks the
// start of each data line, and a sink that has sink.inlineComment(text) is given the comment that
// ends a data line. A sink stops the walk by returning false.
// With kValues false the words are only found, never read as numbers (every word ends at a blank,
// a line end or "!" either way), and sink.number gets 0 for each.
template <class Sink, bool kValues = true>
void tokenize(const char* p, const char* const end, Sink& sink) {
    while (p < end) {
        while (p < end && (isSpace(*p) || isBreak(*p))) ++p;
        if (p == end) return;
        const char c = *p;
        if (c == '!' || c == '#' || c == '[') {
            const char* b = p;
            while (p < end && !isBreak(*p)) ++p;
            const char* e = p;
            while (e > b && isSpace(e[-1])) --e;
            const LineKind kind = c == '!'   ? LineKind::comment
                                  : c == '#' ? LineKind::option
                                             : LineKind::keyword;
            if (!sink.line(kind, std::string_view(b, static_cast<std::size_t>(e - b)))) return;
            continue;
        }
        if (!sink.dataLine(p)) return;
        // A long first number of a line may be a frequency that needs every digit it has: a sink
        // that reads frequencies by their text is given it (frequencyInGhz).
        const char* const lineFirst = p;
        const auto longFirst = [&](const char* s, const char* e) {
            if constexpr (requires { sink.longLineFirst(s, e); }) {
                if (s == lineFirst && e - s >= 16) return sink.longLineFirst(s, e);
            }
            return true;
        };
        for (;;) {
            while (p < end && isSpace(*p)) ++p;
            if (p == end || isBreak(*p)) break;
            if (*p == '!') {
                const char* b = p;
                while (p < end && !isBreak(*p)) ++p;
                if constexpr (requires { sink.inlineComment(std::string_view{}); }) {
                    if (!sink.inlineComment(std::string_view(b, static_cast<std::size_t>(p - b)))) return;
                }
                break;
            }
            const char* s = p;
            double v = 0;
            if constexpr (!kValues) {
                while (p < end && !endsToken(*p)) ++p;
                if (!sink.number(v, s)) return;
                continue;
            }
            // Plain numbers in one step: from_chars also finds where the token ends.
            const char* q = s + (*s == '-');
            if (q < end && (isDigit(*q) || *q == '.')) {
                if (const char* e = shortDecimal(s, end, v)) {
                    p = e;
                    if (!sink.number(v, s) || !longFirst(s, p)) return;
                    continue;
                }
                const auto r = std::from_chars(s, end, v);
                if (r.ec == std::errc() && (r.ptr == end || endsToken(*r.ptr))) {
                    p = r.ptr;
                    if (!sink.number(v, s) || !longFirst(s, p)) return;
                    continue;
                }
            }
            while (p < end && !endsToken(*p)) ++p;
            // "nan", "inf" and decimals beyond a double stand for no measured value: they are
            // refused where they stand, as a word is, instead of drawn as some other value.
            if (parseNumberToken(s, p, v) && std::isfinite(v)) {
                if (!sink.number(v, s) || !longFirst(s, p)) return;
            } else if (!sink.bad(std::string_view(s, static_cast<std::size_t>(p - s)))) {
                return;
            }
        }
    }
}

// How many data lines hold the three values of a one-port record.
struct LineShapes {
    std::uint64_t dataLines = 0;
    std::uint64_t threeNumberLines = 0;

    LineShapes& operator+=(const LineShapes& later) {
        dataLines += later.dataLines;
        threeNumberLines += later.threeNumberLines;
        return *this;
    }
};

// One piece of the text, cut at a line end, with what tokenising it gave.
struct Chunk {
    std::string_view text;     // the piece itself when the whole text is in memory
    std::uint64_t bytes = 0;   // its length
    std::uint64_t base = 0;    // data tokens in the chunks before this one
    double* tokens = nullptr;  // in its slot of the shared block, or in `own` once the slot filled up
    std::uint64_t slot = 0;    // room in the shared block
    LargeArray<double> own;
    LargeArray<double> shared;  // the block that the pieces' slots are in, held by the first piece
    std::uint64_t count = 0;
    std::vector<Event> events;
    // Lines and words of a piece read from a file in blocks: the events point here, because the
    // block they were read from is overwritten by the next one.
    std::deque<std::string> kept;
    // The first tokens (counted within the piece) of its lines of exactly five numbers, in order:
    // the lines that noise parameters are written on. A line of five that the next data line
    // completes with four is the first half of a two-port record and is left out.
    std::vector<std::uint64_t> fiveNumberLines;
    bool endsOnFive = false;    // its last data line is the last of fiveNumberLines
    int firstLineNumbers = -1;  // numbers on its first data line; -1 with a word or no data line
    std::uint64_t dataLines = 0;
    // The first token (counted within the piece) of each of its data lines, in order: the line
    // layout that tells the port count of a record. Bounded by the tokens' budget, as a data line
    // holds a token at least and its entry takes half a token's room; a piece never holds more
    // tokens than a 32-bit count, the budget stopping a text long before.
    std::vector<std::uint32_t> lineStarts;
    // The shapes of its data lines, one entry for the lines before its first keyword line and one
    // for the lines after each keyword line: only those the keywords leave among the network data
    // count, so that an information block or text after "[End]" never decides the port count.
    std::vector<LineShapes> shapes = std::vector<LineShapes>(1);
    // The digits of each line's first number written with 16 characters or more, by its token
    // (counted within the piece, then among all tokens of the text once the pieces are joined), in
    // order: a frequency that needs 16 digits or more is read from them, the double alone being
    // short of what its text names. A number of more digits than a mantissa holds is kept as text.
    std::vector<std::pair<std::uint64_t, WrittenDecimal>> longFirsts;
    std::vector<std::pair<std::uint64_t, std::string_view>> longerFirsts;
};

// What the pieces of one text spend together on their values and lines while they are tokenised,
// checked as they go, so that a hostile text is stopped early instead of filling memory.
struct TokenBudget {
    std::uint64_t limit = kMaxTouchstoneBuildBytes / 2;
    std::atomic<std::uint64_t> spent{0};
    std::atomic<bool> exceeded{false};
    // False once the pieces together have gone past the limit.
    bool spend(std::uint64_t bytes) {
        if (spent.fetch_add(bytes, std::memory_order_relaxed) + bytes > limit) {
            exceeded.store(true, std::memory_order_relaxed);
            return false;
        }
        return !exceeded.load(std::memory_order_relaxed);
    }
};

std::string displayName(std::string_view name) {
    return name.empty() ? std::string("the file") : std::string(name);
}

[[noreturn]] void refuseUnbounded(std::string_view name, std::uint64_t bytes) {
    refuseTooLargeToRead(name, bytes, unboundedReadCause());
}

// Binary data (a zero-filled or sparse file, an image, an executable) show a NUL byte at once, and
// no Touchstone text holds one: such a file is refused before it is tokenised.
constexpr std::size_t kBinaryProbeBytes = std::size_t{64} << 10;
void refuseBinary(std::string_view name, std::string_view head) {
    const auto nul = head.substr(0, kBinaryProbeBytes).find('\0');
    if (nul != std::string_view::npos)
        throw Error(displayName(name) + " holds binary data, not Touchstone text (a NUL byte at byte " +
                    std::to_string(nul + 1) + ")");
}

// Gives each piece a slot in one shared block, sized for numbers of seven characters and more with
// their blank: instruments write twelve and more, a sweep of six decimals ("-0.400861") ten. Fresh
// memory is backed a huge page at a time, so one block used from end to end costs far less than a
// block per piece, each started on a page of its own; room that no token reaches is never backed.
// A piece of shorter numbers moves its tokens to a block of its own when its slot fills up, which
// backs and copies them a second time.
void shareTokenBlock(std::vector<Chunk>& chunks, const std::vector<std::uint64_t>& bytes) {
    constexpr std::uint64_t kBytesPerToken = 8;
    std::uint64_t total = 0;
    for (const std::uint64_t b : bytes) total += b / kBytesPerToken + 16;
    LargeArray<double> block(total);
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        chunks[i].slot = bytes[i] / kBytesPerToken + 16;
        chunks[i].tokens = block.get() + at;
        at += chunks[i].slot;
    }
    chunks.front().shared = std::move(block);
}

struct ChunkSink {
    Chunk& c;
    std::uint64_t capacity;
    std::uint64_t step;  // tokens faulted in at a time
    TokenBudget& budget;
    bool keepText = false;     // copy the text of events
    std::uint64_t backed = 0;  // tokens whose memory has been faulted in ahead
    std::uint64_t unpaid = 0;  // bytes of events not yet taken from the budget
    std::string_view keep(std::string_view text) {
        if (!keepText) return text;
        return c.kept.emplace_back(text);
    }
    // An event costs its record, up to three times over while the list grows, and its text (a
    // comment's text goes into the header).
    bool charge(std::string_view text) {
        unpaid += 3 * sizeof(Event) + text.size();
        if (unpaid < (std::uint64_t{1} << 20)) return true;
        return settle();
    }
    bool settle() {
        const std::uint64_t bytes = std::exchange(unpaid, 0);
        return budget.spend(bytes);
    }
    std::uint64_t lineFirst = 0;  // the first token of the data line being read
    bool inLine = false;
    bool lineBad = false;  // the line holds a word that is not a number
    void endLine() {
        if (inLine) {
            const std::uint64_t numbers = lineBad ? 0 : c.count - lineFirst;
            const int shown = lineBad ? -1 : static_cast<int>(std::min<std::uint64_t>(numbers, 9));
            if (c.dataLines++ == 0) c.firstLineNumbers = shown;
            LineShapes& shapes = c.shapes.back();
            ++shapes.dataLines;
            if (numbers == 3) ++shapes.threeNumberLines;
            if (numbers == 4 && c.endsOnFive) c.fiveNumberLines.pop_back();
            c.endsOnFive = numbers == 5;
            if (c.endsOnFive) c.fiveNumberLines.push_back(lineFirst);
        }
        inLine = false;
    }
    bool line(LineKind kind, std::string_view text) {
        endLine();
        c.events.push_back({kind, c.count, keep(text)});
        if (kind == LineKind::keyword) {
            c.shapes.emplace_back();
            unpaid += 3 * sizeof(LineShapes);
        }
        return charge(text);
    }
    bool dataLine(const char*) {
        endLine();
        inLine = true;
        lineBad = false;
        lineFirst = c.count;
        c.lineStarts.push_back(static_cast<std::uint32_t>(lineFirst));
        return true;
    }
    bool push(double v) {
        if (c.count == backed) {
            if (backed == capacity) moveToOwnBlock();
            // Fault the buffer in a step ahead of the writes, never further than the text needs.
            const std::uint64_t to = std::min(capacity, backed + step);
            if (!budget.spend((to - backed) * sizeof(double))) return false;
            prefaultForWriting(c.tokens + backed, (to - backed) * sizeof(double));
            backed = to;
        }
        c.tokens[c.count++] = v;
        return true;
    }
    void moveToOwnBlock() {
        // A token takes at least one byte and one separator: this block can never overflow, and
        // pages that no token reaches are never touched.
        const std::uint64_t worst = c.bytes / 2 + 1;
        c.own = LargeArray<double>(worst);
        prefaultForWriting(c.own.get(), c.count * sizeof(double));
        if (c.count > 0) std::memcpy(c.own.get(), c.tokens, c.count * sizeof(double));
        c.tokens = c.own.get();
        capacity = worst;
    }
    bool number(double v, const char*) { return push(v); }
    bool longLineFirst(const char* s, const char* e) {
        if (const auto d = writtenDecimal(s, e)) {
            c.longFirsts.emplace_back(c.count - 1, *d);
            return charge({});
        }
        const std::string_view text = keep(std::string_view(s, static_cast<std::size_t>(e - s)));
        c.longerFirsts.emplace_back(c.count - 1, text);
        return charge(text);
    }
    bool inlineComment(std::string_view text) {
        if (text.find(kOldOrderMarker) == std::string_view::npos) return true;
        c.events.push_back({LineKind::oldOrderMarker, c.count, {}});
        return charge({});
    }
    bool bad(std::string_view token) {
        lineBad = true;
        c.events.push_back({LineKind::badToken, c.count, keep(token)});
        return charge(token) && push(kNaN);
    }
};

ChunkSink sinkFor(Chunk& c, TokenBudget& budget) {
    // A step of a sixty-fourth of the text backs a slot in a few calls without backing much more.
    return ChunkSink{c, std::min(c.slot, c.bytes / 2 + 1), std::max<std::uint64_t>(c.bytes / 64, 8192),
                     budget};
}

void tokenizeChunk(Chunk& c, TokenBudget& budget) {
    ChunkSink sink = sinkFor(c, budget);
    tokenize(c.text.data(), c.text.data() + c.text.size(), sink);
    sink.endLine();
    sink.settle();
}

unsigned workerCount() {
    // Asked once: the library reads it from the system on every call.
    static const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    return count;
}

// Threads kept for the life of the program and woken for each parallel step: starting threads
// costs more than reading a small file on them. One caller at a time; another caller meanwhile
// (a second file read on another worker) starts threads of its own.
class WorkerTeam {
  public:
    // Never destroyed: its threads may still wait for work when the program ends.
    static WorkerTeam& instance() {
        static WorkerTeam* team = new WorkerTeam;
        return *team;
    }

    // Runs fn(0) .. fn(parts - 1) on this thread and the team's; false when the team is busy.
    // The first exception thrown by a part is thrown again here once every part has finished.
    bool tryRun(std::size_t parts, const std::function<void(std::size_t)>& fn) {
        std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
        if (!busy.owns_lock()) return false;
        {
            std::lock_guard<std::mutex> lock(m_);
            job_ = &fn;
            parts_ = parts;
            next_.store(0, std::memory_order_relaxed);
            done_ = 0;
            failure_ = nullptr;
            ++generation_;
        }
        wake_.notify_all();
        // Threads still missing are started with the job already posted: each takes parts as soon
        // as it runs, while the next one is being started. Without any, this thread does it all.
        try {
            while (threads_ < parts - 1) {
                std::thread(&WorkerTeam::serve, this).detach();
                ++threads_;
            }
        } catch (...) {
            // No more threads to be had: the parts are done by those there are, this one included.
        }
        work(fn, parts);
        std::unique_lock<std::mutex> lock(m_);
        finished_.wait(lock, [&] { return done_ == parts && joined_ == 0; });
        job_ = nullptr;
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        return true;
    }

  private:
    void work(const std::function<void(std::size_t)>& fn, std::size_t parts) {
        for (;;) {
            const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
            if (i >= parts) return;
            std::exception_ptr failure;
            try {
                fn(i);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(m_);
            if (failure && !failure_) failure_ = failure;
            if (++done_ == parts) finished_.notify_all();
        }
    }

    void serve() {
        std::uint64_t seen = 0;
        for (;;) {
            const std::function<void(std::size_t)>* fn = nullptr;
            std::size_t parts = 0;
            {
                std::unique_lock<std::mutex> lock(m_);
                wake_.wait(lock, [&] { return job_ && generation_ != seen; });
                seen = generation_;
                fn = job_;
                parts = parts_;
                ++joined_;
            }
            work(*fn, parts);
            std::lock_guard<std::mutex> lock(m_);
            if (--joined_ == 0) finished_.notify_all();
        }
    }

    std::mutex busy_;
    std::size_t threads_ = 0;  // guarded by busy_
    std::mutex m_;
    std::condition_variable wake_, finished_;
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::size_t parts_ = 0;
    std::atomic<std::size_t> next_{0};
    std::size_t done_ = 0;
    std::size_t joined_ = 0;
    std::uint64_t generation_ = 0;
    std::exception_ptr failure_;
};

// Runs fn(0) .. fn(parts - 1) side by side, the first on this thread.
template <class Fn>
void runParts(std::size_t parts, Fn&& fn) {
    if (parts <= 1) {
        fn(std::size_t{0});
        return;
    }
    const std::function<void(std::size_t)> job = [&fn](std::size_t i) { fn(i); };
    if (WorkerTeam::instance().tryRun(parts, job)) return;
    std::vector<std::exception_ptr> failures(parts);
    const auto guarded = [&](std::size_t i) {
        try {
            fn(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    for (std::size_t i = 1; i < parts; ++i) threads.emplace_back(guarded, i);
    guarded(0);
    for (auto& t : threads) t.join();
    for (const auto& f : failures)
        if (f) std::rethrow_exception(f);
}

// The text cut into pieces at line ends, tokenised side by side: a large file is read on every core.
std::vector<Chunk> tokenizeText(std::string_view name, std::string_view text) {
    constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
    const std::size_t parts = std::clamp<std::size_t>(text.size() / kChunkBytes, 1, workerCount());
    std::vector<Chunk> chunks;
    std::size_t from = 0;
    for (std::size_t i = 1; i <= parts && from < text.size(); ++i) {
        std::size_t to = i == parts ? text.size() : std::max(from, text.size() * i / parts);
        while (to < text.size() && !isBreak(text[to])) ++to;
        // Past one line end only: a run of blank lines must not pull the whole rest into this piece.
        if (to < text.size())
            to += (text[to] == '\r' && to + 1 < text.size() && text[to + 1] == '\n') ? 2 : 1;
        Chunk& c = chunks.emplace_back();
        c.text = text.substr(from, to - from);
        c.bytes = c.text.size();
        from = to;
    }
    if (chunks.empty()) {
        chunks.emplace_back().text = text;
        chunks.back().bytes = text.size();
    }
    std::vector<std::uint64_t> bytes;
    for (const Chunk& c : chunks) bytes.push_back(c.bytes);
    shareTokenBlock(chunks, bytes);
    TokenBudget budget;
    runParts(chunks.size(), [&](std::size_t i) { tokenizeChunk(chunks[i], budget); });
    if (budget.exceeded) refuseUnbounded(name, text.size());
    std::uint64_t base = 0;
    for (auto& c : chunks) {
        c.base = base;
        for (auto& entry : c.longFirsts) entry.first += base;
        for (auto& entry : c.longerFirsts) entry.first += base;
        base += c.count;
    }
    return chunks;
}

#ifdef KORVEX_HAVE_PREAD
// Reads up to `n` bytes at `at`; fewer only at the end of the file. -1 on a read error.
std::int64_t readAt(int fd, char* to, std::size_t n, std::uint64_t at) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, to + done, n - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return static_cast<std::int64_t>(done);
}

// The file's first piece boundary at or after `at`: just past the line end found there (CRLF taken
// whole), as tokenizeText cuts a text; `size` when no line end follows. Nothing on a read error.
std::optional<std::uint64_t> boundaryAfter(int fd, std::uint64_t at, std::uint64_t size) {
    char buf[4096];
    while (at < size) {
        const std::int64_t got = readAt(fd, buf, std::min<std::uint64_t>(sizeof buf, size - at), at);
        if (got <= 0) return std::nullopt;
        for (std::int64_t i = 0; i < got; ++i) {
            if (!isBreak(buf[i])) continue;
            const std::uint64_t p = at + static_cast<std::uint64_t>(i);
            if (buf[i] != '\r' || p + 1 >= size) return p + 1;
            char next = 0;
            if (i + 1 < got) {
                next = buf[i + 1];
            } else if (readAt(fd, &next, 1, p + 1) != 1) {
                return std::nullopt;
            }
            return p + (next == '\n' ? 2 : 1);
        }
        at += static_cast<std::uint64_t>(got);
    }
    return size;
}

// Tokenises the bytes [from, to) of a file through `block`, a small buffer that stays in the cache: a
// large text is never held whole, and fresh memory (costly to back) is spent on the tokens alone.
// The buffer is cut after its last line end, and the rest of the line carried to the next block.
// False when the file came up short or could not be read.
bool tokenizeFileChunk(Chunk& c, int fd, std::uint64_t from, std::uint64_t to, std::span<char> block,
                       TokenBudget& budget) {
    c.bytes = to - from;
    ChunkSink sink = sinkFor(c, budget);
    sink.keepText = true;
    std::vector<char> longer;  // for a line longer than the block
    char* buf = block.data();
    std::size_t room = block.size();
    std::size_t have = 0;
    std::uint64_t at = from;
    while (at < to || have > 0) {
        if (have == room) {
            // A line that outgrows what the whole text may spend stops the read like any other excess.
            if (!budget.spend(room)) return true;
            // Out of the block once; a growing vector keeps its own content.
            if (buf == block.data()) longer.assign(buf, buf + have);
            longer.resize(room * 2);
            buf = longer.data();
            room = longer.size();
        }
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(room - have, to - at));
        if (want > 0) {
            const std::int64_t got = readAt(fd, buf + have, want, at);
            if (got != static_cast<std::int64_t>(want)) return false;
            at += want;
            have += want;
        }
        std::size_t cut = have;
        if (at < to) {
            while (cut > 0 && !isBreak(buf[cut - 1])) --cut;
            if (cut == 0) continue;
        }
        const std::string_view piece(buf, cut);
        tokenize(piece.data(), piece.data() + piece.size(), sink);
        if (budget.exceeded) return true;
        std::memmove(buf, buf + cut, have - cut);
        have -= cut;
    }
    sink.endLine();
    sink.settle();
    return true;
}

// The file tokenised in pieces side by side, each read straight from the file; nothing when the
// file is not a plain file, begins with a UTF-16 mark, cannot be read, or changed while it was read:
// the caller then reads its bytes whole.
std::optional<std::vector<Chunk>> tokenizeFile(std::string_view name, int fd) {
    struct stat before {};
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(before.st_size);
    std::vector<char> head(kBinaryProbeBytes);
    const std::int64_t headBytes = readAt(fd, head.data(), head.size(), 0);
    if (headBytes < 0) return std::nullopt;
    const std::string_view start(head.data(), static_cast<std::size_t>(headBytes));
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return std::nullopt;
    refuseBinary(name, start);
    const std::uint64_t first = start.starts_with("\xEF\xBB\xBF") ? 3 : 0;

    constexpr std::uint64_t kChunkBytes = std::uint64_t{1} << 20;
    const std::size_t parts =
        static_cast<std::size_t>(std::clamp<std::uint64_t>((size - first) / kChunkBytes, 1, workerCount()));
    std::vector<Chunk> chunks(parts);
    std::vector<std::uint64_t> nominal(parts);
    for (std::size_t i = 0; i < parts; ++i)
        nominal[i] = (size - first) * (i + 1) / parts - (size - first) * i / parts;
    shareTokenBlock(chunks, nominal);
    std::vector<char> ok(parts, 0);
    // The pieces' buffers in one allocation made here: on the helper threads each would start a heap
    // of its own.
    constexpr std::size_t kBlock = std::size_t{16} << 10;
    const std::unique_ptr<char[]> blocks(new char[parts * kBlock]);
    TokenBudget budget;
    runParts(parts, [&](std::size_t i) {
        const auto edge = [&](std::size_t k) -> std::optional<std::uint64_t> {
            if (k == 0) return first;
            if (k == parts) return size;
            return boundaryAfter(fd, first + (size - first) * k / parts, size);
        };
        const auto from = edge(i);
        const auto to = edge(i + 1);
        if (!from || !to) return;
        ok[i] = *to <= *from ||
                tokenizeFileChunk(chunks[i], fd, *from, *to, {blocks.get() + i * kBlock, kBlock}, budget);
    });
    if (budget.exceeded) refuseUnbounded(name, size);
    struct stat after {};
    if (std::find(ok.begin(), ok.end(), 0) != ok.end() || ::fstat(fd, &after) != 0 ||
        after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
        return std::nullopt;
    std::uint64_t base = 0;
    for (auto& c : chunks) {
        c.base = base;
        for (auto& entry : c.longFirsts) entry.first += base;
        for (auto& entry : c.longerFirsts) entry.first += base;
        base += c.count;
    }
    return chunks;
}
#endif

// Finds where data tokens stand in the text, for messages and for telling noise lines apart. Walks
// forward from where the last search stopped, so a run of searches costs one pass at most.
class TokenLocator {
  public:
    explicit TokenLocator(const std::vector<Chunk>& chunks) : chunks_(chunks) {}

    // The start of the data token with this index among all tokens of the text.
    const char* find(std::uint64_t token) {
        std::size_t k = 0;
        while (k + 1 < chunks_.size() && chunks_[k + 1].base <= token) ++k;
        if (k != chunk_ || !resume_ || token < resumeIndex_) {
            chunk_ = k;
            resume_ = chunks_[k].text.data();
            resumeIndex_ = chunks_[k].base;
        }
        struct Sink {
            std::uint64_t index, target;
            const char* lineStart = nullptr;
            std::uint64_t lineIndex = 0;
            const char* found = nullptr;
            bool line(LineKind, std::string_view) { return true; }
            bool dataLine(const char* p) {
                lineStart = p;
                lineIndex = index;
                return true;
            }
            bool number(double, const char* s) { return step(s); }
            bool bad(std::string_view t) { return step(t.data()); }
            bool step(const char* s) {
                if (index++ == target) {
                    found = s;
                    return false;
                }
                return true;
            }
        } sink{resumeIndex_, token};
        const auto& c = chunks_[k];
        tokenize<decltype(sink), false>(resume_, c.text.data() + c.text.size(), sink);
        if (sink.lineStart) {
            resume_ = sink.lineStart;
            resumeIndex_ = sink.lineIndex;
        }
        return sink.found ? sink.found : c.text.data() + c.text.size();
    }

  private:
    const std::vector<Chunk>& chunks_;
    std::size_t chunk_ = 0;
    const char* resume_ = nullptr;
    std::uint64_t resumeIndex_ = 0;
};

std::string_view tokenAt(const char* p, const char* end) {
    const char* e = p;
    while (e < end && !endsToken(*e)) ++e;
    return {p, static_cast<std::size_t>(e - p)};
}

// 1-based number of the line holding `p` (LF, CRLF and a lone CR each end one line).
std::uint64_t lineNumber(std::string_view text, const char* p) {
    std::uint64_t line = 1;
    const char* s = text.data();
    for (; s < p; ++s) {
        if (*s == '\n') {
            ++line;
        } else if (*s == '\r' && !(s + 1 < p && s[1] == '\n')) {
            ++line;
        }
    }
    return line;
}

// What the lines other than data give.
struct Meta {
    std::string header;
    std::optional<double> unitFactor;
    std::optional<ValueFormat> namedFormat;
    bool version2 = false;
    std::optional<int> ports;
    std::optional<std::uint64_t> frequencies;
    std::optional<bool> order12_21;
    std::vector<double> references;
    bool referenceGiven = false;
    std::optional<double> optionReference;  // the option line's "R"
    std::optional<std::string> parameter;   // the option line's parameter letter
    bool optionLine = false;                // any option line was met
    // The first option line that cannot be read whole: why, and where its text stands.
    std::optional<std::string> optionFault;
    const char* optionFaultAt = nullptr;
    // Token ranges [first, last) that hold network data, and those that continue "[Reference]".
    std::vector<std::pair<std::uint64_t, std::uint64_t>> data;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> referenceTokens;
    // Words met among the network data, by token index.
    std::vector<Event> bad;
    // A comment read holds kOldOrderMarker: a two-port written here before lists S12 before S21.
    bool oldOrderMarker = false;
    // The shapes of the lines that hold network data.
    LineShapes shapes;
};

void readOptionLine(std::string_view line, Meta& meta) {
    const OptionLine o = korvex::readOptionLine(line);
    meta.optionLine = true;
    if (o.fault && !meta.optionFault) {
        meta.optionFault = o.fault;
        meta.optionFaultAt = line.data();
    }
    if (o.reference) meta.optionReference = o.reference;
    if (o.format) meta.namedFormat = *o.format;
    if (o.hzPerUnit) meta.unitFactor = o.hzPerUnit;
    if (o.parameter) meta.parameter = o.parameter;
}

std::string lowerWords(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (isSpace(c)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += lower(c);
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::uint64_t keywordCount(std::string_view keyword, std::string_view arg, std::uint64_t max) {
    std::uint64_t v = 0;
    const auto r = std::from_chars(arg.data(), arg.data() + arg.size(), v);
    const bool whole = r.ptr == arg.data() + arg.size();
    if (whole && (r.ec == std::errc::result_out_of_range || (r.ec == std::errc() && v > max)))
        throw Error(std::string(keyword) + " " + std::string(arg) + " is above the limit of " +
                    std::to_string(max));
    if (arg.empty() || r.ec != std::errc() || !whole)
        throw Error(std::string(keyword) + " \"" + std::string(arg) + "\" is not a valid count");
    return v;
}

// A keyword line's keyword ("[Number of Ports]"), its name in lower case with single blanks
// ("number of ports") and its argument; nothing for a line without "]" before any "!".
struct KeywordLine {
    std::string_view keyword;
    std::string name;
    std::string_view arg;
};
std::optional<KeywordLine> readKeywordLine(std::string_view line) {
    if (const auto bang = line.find('!'); bang != std::string_view::npos) line = line.substr(0, bang);
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return KeywordLine{line.substr(0, close + 1), lowerWords(line.substr(1, close - 1)),
                       trim(line.substr(close + 1))};
}

enum class Region { data, preamble, reference, noise, information, ended };

// Joins the chunks' lines in text order: header, option lines, keywords and where the network
// data stand among the tokens. An information block and what follows "[End]" are notes, whatever
// they hold: their option lines and keywords are not read.
Meta readLines(const std::vector<Chunk>& chunks) {
    Meta meta;
    Region region = Region::data;
    Region beforeInformation = Region::data;
    std::uint64_t start = 0;
    const auto enter = [&](Region r, std::uint64_t at) {
        if (at > start) {
            if (region == Region::data) meta.data.emplace_back(start, at);
            if (region == Region::reference) meta.referenceTokens.emplace_back(start, at);
        }
        region = r;
        start = at;
    };
    const auto notes = [&] { return region == Region::information || region == Region::ended; };
    for (const Chunk& c : chunks) {
        std::size_t shape = 0;
        if (region == Region::data) meta.shapes += c.shapes[shape];
        for (const Event& e : c.events) {
            const std::uint64_t at = c.base + e.token;
            switch (e.kind) {
                case LineKind::comment:
                    meta.header += lineAsUtf8(e.text);
                    meta.header += '\n';
                    if (!notes() && e.text.find(kOldOrderMarker) != std::string_view::npos)
                        meta.oldOrderMarker = true;
                    break;
                case LineKind::oldOrderMarker:
                    if (!notes()) meta.oldOrderMarker = true;
                    break;
                case LineKind::option:
                    if (!notes()) readOptionLine(e.text, meta);
                    break;
                case LineKind::badToken:
                    if (region == Region::data) meta.bad.push_back({e.kind, at, e.text});
                    break;
                case LineKind::keyword: {
                    // Not a keyword without "]": skipped, never data.
                    const auto k = readKeywordLine(e.text);
                    if (!k || region == Region::ended) break;
                    const std::string& name = k->name;
                    const std::string_view keyword = k->keyword;
                    const std::string_view arg = k->arg;
                    if (region == Region::information && name != "end information") break;
                    if (name == "version") {
                        meta.version2 = true;
                        enter(Region::preamble, at);
                    } else if (name == "number of ports") {
                        meta.ports = static_cast<int>(keywordCount(keyword, arg, kMaxTouchstonePorts));
                        if (*meta.ports < 1) throw Error(std::string(keyword) + " must be at least 1");
                    } else if (name == "two-port data order") {
                        if (arg == "12_21") {
                            meta.order12_21 = true;
                        } else if (arg == "21_12") {
                            meta.order12_21 = false;
                        } else {
                            throw Error(std::string(keyword) + " must be 12_21 or 21_12, not \"" +
                                        std::string(arg) + "\"");
                        }
                    } else if (name == "number of frequencies") {
                        meta.frequencies =
                            keywordCount(keyword, arg, std::numeric_limits<std::uint64_t>::max());
                    } else if (name == "reference") {
                        meta.referenceGiven = true;
                        std::size_t i = 0;
                        while (i < arg.size()) {
                            while (i < arg.size() && isSpace(arg[i])) ++i;
                            const std::size_t b = i;
                            while (i < arg.size() && !isSpace(arg[i])) ++i;
                            if (i == b) break;
                            double v = 0;
                            if (!parseNumberToken(arg.data() + b, arg.data() + i, v))
                                throw Error(std::string(keyword) + " value \"" +
                                            std::string(arg.substr(b, i - b)) + "\" is not a number");
                            meta.references.push_back(v);
                        }
                        enter(Region::reference, at);
                    } else if (name == "matrix format") {
                        const std::string form = lowerWords(arg);
                        if (form != "full")
                            throw Error(std::string(keyword) + " " + std::string(arg) +
                                        " cannot be read: only full matrices are supported");
                    } else if (name == "mixed-mode order") {
                        throw Error(std::string(keyword) +
                                    " cannot be read: mixed-mode data are not supported");
                    } else if (name == "network data") {
                        enter(Region::data, at);
                    } else if (name == "noise data") {
                        enter(Region::noise, at);
                    } else if (name == "end") {
                        enter(Region::ended, at);
                    } else if (name == "begin information") {
                        beforeInformation = region == Region::reference ? Region::preamble : region;
                        enter(Region::information, at);
                    } else if (name == "end information") {
                        if (region == Region::information) enter(beforeInformation, at);
                    }
                    // Any other keyword ends the values that continue a "[Reference]" line.
                    if (region == Region::reference && name != "reference") enter(Region::preamble, at);
                    break;
                }
            }
            if (e.kind == LineKind::keyword && region == Region::data) {
                meta.shapes += c.shapes[++shape];
            } else if (e.kind == LineKind::keyword) {
                ++shape;
            }
        }
    }
    enter(Region::ended, chunks.empty() ? 0 : chunks.back().base + chunks.back().count);
    return meta;
}

// The network data tokens as one sequence, wherever the chunks and keyword lines cut them.
class DataView {
  public:
    struct Segment {
        std::uint64_t first;  // index of its first token in the sequence
        std::uint64_t token;  // index of its first token among all tokens of the text
        double* values;
        std::uint64_t count;
    };

    DataView(std::vector<Chunk>& chunks, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) {
        for (const auto& [b, e] : ranges) {
            for (auto& c : chunks) {
                const std::uint64_t lo = std::max(b, c.base);
                const std::uint64_t hi = std::min(e, c.base + c.count);
                if (lo >= hi) continue;
                segments_.push_back({size_, lo, c.tokens + (lo - c.base), hi - lo});
                size_ += hi - lo;
            }
        }
    }

    std::uint64_t size() const { return size_; }
    const std::vector<Segment>& segments() const { return segments_; }
    std::size_t segmentOf(std::uint64_t i) const {
        const auto it = std::upper_bound(segments_.begin(), segments_.end(), i,
                                         [](std::uint64_t v, const Segment& s) { return v < s.first; });
        return static_cast<std::size_t>(it - segments_.begin()) - 1;
    }
    double& at(std::uint64_t i) {
        const Segment& s = segments_[segmentOf(i)];
        return s.values[i - s.first];
    }
    // Index of the sequence's token i among all tokens of the text.
    std::uint64_t textToken(std::uint64_t i) const {
        const Segment& s = segments_[segmentOf(i)];
        return s.token + (i - s.first);
    }
    // Index in the sequence of the text's token t, or nothing when t is not network data.
    std::optional<std::uint64_t> dataIndex(std::uint64_t t) const {
        for (const Segment& s : segments_)
            if (t >= s.token && t < s.token + s.count) return s.first + (t - s.token);
        return std::nullopt;
    }

    // Reads n tokens from index i: a pointer into the text's tokens when they lie in one segment,
    // else a copy in `scratch`. `hint` keeps the segment of the last call.
    const double* read(std::uint64_t i, std::size_t n, double* scratch, std::size_t& hint) const {
        if (hint >= segments_.size() || i < segments_[hint].first ||
            i >= segments_[hint].first + segments_[hint].count)
            hint = segmentOf(i);
        const Segment& s = segments_[hint];
        if (i + n <= s.first + s.count) return s.values + (i - s.first);
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t h = segmentOf(i + k);
            scratch[k] = segments_[h].values[i + k - segments_[h].first];
        }
        return scratch;
    }

  private:
    std::vector<Segment> segments_;
    std::uint64_t size_ = 0;
};

// Where the data lines among the network data begin, as indices into the data sequence, in order.
std::vector<std::uint64_t> dataLineStarts(const std::vector<Chunk>& chunks, const DataView& data) {
    std::vector<std::uint64_t> out;
    const auto& segments = data.segments();
    std::size_t s = 0;
    for (const Chunk& c : chunks) {
        for (const std::uint32_t local : c.lineStarts) {
            const std::uint64_t t = c.base + local;
            while (s < segments.size() && segments[s].token + segments[s].count <= t) ++s;
            if (s == segments.size()) return out;
            if (t >= segments[s].token) out.push_back(segments[s].first + (t - segments[s].token));
        }
    }
    return out;
}

// The port counts instruments write. Where the data give the count, these are tried before any
// larger one, and only these are looked for where the data contradict a named count.
constexpr int kCommonPortCounts = 6;

std::uint64_t recordSizeOf(int ports) {
    return 1 + 2 * static_cast<std::uint64_t>(ports) * static_cast<std::uint64_t>(ports);
}

// Whether the data lines (`starts`, as dataLineStarts gives them) lay out records of `ports` ports
// over the data [0, end): at least one whole record, and every record, a last one cut short
// included, beginning a line. With `rows`, each record also stands on one line or begins each row
// of its matrix on a line, as every version 1 layout writes a record (a two-port's five numbers then
// four among them), so that the lines show that count and no other. Without, each whole record
// breaks its lines where the first one does and a last one cut short nowhere else, so that records
// cut into lines of any other length still show as the same records.
bool linesLayOutRecords(const std::vector<std::uint64_t>& starts, int ports, std::uint64_t end, bool rows) {
    const std::uint64_t size = recordSizeOf(ports);
    const std::uint64_t rowSize = 2 * static_cast<std::uint64_t>(ports);
    if (end < size) return false;
    std::vector<std::uint64_t> pattern;  // where the lines of the first record begin, from its start
    auto it = starts.begin();
    for (std::uint64_t b = 0; b < end; b += size) {
        if (it == starts.end() || *it != b) return false;
        const std::uint64_t recordEnd = std::min(b + size, end);
        const bool first = b == 0;
        const bool whole = recordEnd == b + size;
        std::uint64_t row = b + 1 + rowSize;  // the next row that must begin a line
        std::size_t matched = 0;              // where in the pattern this record's lines stand
        std::size_t inside = 0;               // lines that begin inside the record
        for (++it; it != starts.end() && *it < recordEnd; ++it) {
            ++inside;
            if (rows) {
                if (row < *it) return false;
                if (row == *it) row += rowSize;
            } else if (first) {
                pattern.push_back(*it - b);
            } else {
                while (matched < pattern.size() && pattern[matched] < *it - b) ++matched;
                if (matched == pattern.size() || pattern[matched] != *it - b) return false;
                ++matched;
            }
        }
        if (rows && inside > 0 && row < recordEnd) return false;
        if (!rows && !first && whole && inside != pattern.size()) return false;
    }
    return true;
}

// Record frequencies usable as a sweep: finite, not negative, none below the one before it.
bool recordFrequenciesRise(std::uint64_t count, int n, const std::function<double(std::uint64_t)>& token) {
    const std::uint64_t recordSize = 1 + 2 * static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n);
    double previous = 0;
    for (std::uint64_t i = 0; i + recordSize <= count; i += recordSize) {
        const double f = token(i);
        if (!std::isfinite(f) || f < 0 || f < previous) return false;
        previous = f;
    }
    return true;
}

// The port counts that `count` values can be read in, for data whose port count is inferred.
struct InferredPorts {
    std::optional<int> rising;   // whole records whose frequencies never fall
    std::optional<int> fitting;  // the smallest count of whole records, whatever their frequencies
};

// Among N = least..most whose record size 2*N*N + 1 divides `count`, the smallest for which the
// frequencies never fall. Every count that fits two, four or five ports also fits one port: the
// frequencies decide.
InferredPorts inferTouchstoneNumPortsFromTokenCount(std::uint64_t count, int least, int most,
                                                    const std::function<bool(int)>& frequenciesIncrease) {
    InferredPorts out;
    for (int n = least; n <= most; ++n) {
        const std::uint64_t recordSize = recordSizeOf(n);
        if (count < recordSize || count % recordSize != 0) continue;
        if (!out.fitting) out.fitting = n;
        if (frequenciesIncrease(n)) {
            out.rising = n;
            break;
        }
    }
    return out;
}

// Port count from the digits of ".s<digits>p"; refuses what cannot be a real port count.
int portCountFromDigits(std::string_view digits) {
    std::uint64_t n = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (r.ec == std::errc::result_out_of_range || (r.ec == std::errc() && n > kMaxTouchstonePorts)) {
        throw Error("port count " + std::string(digits) + " is above the limit of " +
                    std::to_string(kMaxTouchstonePorts));
    }
    if (n < 1) throw Error("port count " + std::string(digits) + " is not valid");
    return static_cast<int>(n);
}

std::string_view extensionOf(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

// The one name rule of every way in: the extension "s<integer>p" (after the name's last point, as
// the system and the Plot's comparison of file types see it), nothing otherwise. "amp.s4p.s2p" is a
// two-port file.
std::optional<int> portCountFromName(std::string_view name) {
    const auto ext = extensionOf(name);
    if (ext.size() < 3 || upper(ext.front()) != 'S' || upper(ext.back()) != 'P') return std::nullopt;
    const auto middle = ext.substr(1, ext.size() - 2);
    for (const char c : middle) {
        if (!isDigit(c)) return std::nullopt;
    }
    return portCountFromDigits(middle);
}

// The sine and cosine of an angle in degrees, within an ulp of the library's and several times
// faster: an angle of a Touchstone file is reduced by exact multiples of 90 degrees (the remainder
// of a double less than 2^53 and a whole multiple of 90 is exact), and the rest, at most 45 degrees,
// goes through the classic minimax kernels of sine and cosine on [-pi/4, pi/4]. The library's
// reduction of an arbitrary radian argument was most of what a polar value cost. Angles beyond
// 1e15 degrees, infinities and NaN go to the library.
[[gnu::always_inline]] inline void sinCosDegrees(double degrees, double& sine, double& cosine) {
    if (!(std::fabs(degrees) < 1e15)) {
        const double theta = degrees * kPi / 180.0;
        sine = std::sin(theta);
        cosine = std::cos(theta);
        return;
    }
    // Rounded to a whole number of quarter turns by adding and taking away 1.5 * 2^52, which leaves
    // that number in the low bits of the sum: no library call on a processor without SSE 4.1.
    constexpr double kShift = 6755399441055744.0;
    const double shifted = degrees * (1.0 / 90.0) + kShift;
    const double k = shifted - kShift;
    // k * 90 is a whole number below 2^53, so the remainder is exact.
    const double x = (degrees - k * 90.0) * (kPi / 180.0);
    const double z = x * x;
    const double sr =
        x + x * z *
                (-1.66666666666666324348e-01 +
                 z * (8.33333333332248946124e-03 +
                      z * (-1.98412698298579493134e-04 +
                           z * (2.75573137070700676789e-06 +
                                z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
    const double r =
        z * (4.16666666666666019037e-02 +
             z * (-1.38888888888741095749e-03 +
                  z * (2.48015872894767294178e-05 +
                       z * (-2.75573143513906633035e-07 +
                            z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    const double cr = w + (((1.0 - w) - hz) + z * r);
    // The quarter turn the angle lies in, 0 to 3, from the low bits of the shifted sum.
    const auto quarter = static_cast<unsigned>(std::bit_cast<std::uint64_t>(shifted)) & 3u;
    const bool odd = quarter & 1u;
    const double s = odd ? cr : sr;
    const double c = odd ? sr : cr;
    // Negated by subtraction from zero: a zero stays +0 rather than printing as "-0".
    sine = quarter >= 2 ? 0.0 - s : s;
    cosine = quarter == 1 || quarter == 2 ? 0.0 - c : c;
}

template <ValueFormat F>
inline Complex toComplex(double p, double q) {
    if constexpr (F == ValueFormat::ri) {
        return {p, q};
    } else {
        constexpr double kLn10Over20 = 0.11512925464970229;  // 10^(p/20) = e^(p ln 10 / 20)
        const double m = F == ValueFormat::ma ? p : std::exp(p * kLn10Over20);
        double sine = 0, cosine = 0;
        sinCosDegrees(q, sine, cosine);
        return {m * cosine, m * sine};
    }
}

// How the frequency token of a record becomes GHz.
struct FrequencyScale {
    double hzPerUnit;
    double operator()(double f) const { return frequencyInGhz(f, hzPerUnit); }
};

// The first record of a part whose frequency cannot stand where it is.
struct Issue {
    std::uint64_t record = std::numeric_limits<std::uint64_t>::max();
    bool decreasing = false;  // finite and not negative, but below the record before it
    // The value of the record that no number can hold (a dB magnitude past about 6165 dB), or -1.
    std::int64_t overflowing = -1;
};

struct BuildJob {
    DataView& data;
    std::vector<TouchstonePoint>& points;
    int ports;
    FrequencyScale scale;
    bool swapMiddle;  // a two-port listed as S11, S12, S21, S22
    SParamArena* arena;
    // The long first numbers of lines, by their token among all tokens of the text (Chunk::longFirsts
    // and Chunk::longerFirsts).
    const std::vector<std::pair<std::uint64_t, WrittenDecimal>>& longFirsts;
    const std::vector<std::pair<std::uint64_t, std::string_view>>& longerFirsts;
    bool anyLongFirst;  // either list holds one: asked once per record, where most texts hold none

    // The frequency in GHz of the data token `i` read as `value`: from its digits where it was
    // written too long for the double to stand for its text.
    double frequencyAt(std::uint64_t i, double value) const {
        if (!anyLongFirst) return scale(value);
        const std::uint64_t token = data.textToken(i);
        if (const auto* d = writtenAt(longFirsts, token)) return frequencyInGhz(*d, scale.hzPerUnit);
        if (const auto* text = writtenAt(longerFirsts, token))
            return frequencyInGhzOfText(*text, scale.hzPerUnit).value_or(scale(value));
        return scale(value);
    }

    template <class Written>
    static const Written* writtenAt(const std::vector<std::pair<std::uint64_t, Written>>& list,
                                    std::uint64_t token) {
        const auto it = std::lower_bound(list.begin(), list.end(), token,
                                         [](const auto& entry, std::uint64_t t) { return entry.first < t; });
        return it != list.end() && it->first == token ? &it->second : nullptr;
    }
};

struct PartResult {
    Issue issue;
    std::vector<std::uint64_t> equalRecords;  // two-port records that repeat the frequency before them
    std::uint64_t built = 0;
};

template <ValueFormat F>
PartResult buildPart(BuildJob& job, std::uint64_t first, std::uint64_t last) {
    PartResult out;
    const std::size_t values = static_cast<std::size_t>(job.ports) * static_cast<std::size_t>(job.ports);
    const std::size_t recordSize = 1 + 2 * values;
    std::vector<double> scratch(recordSize);
    std::size_t hint = 0;
    double previous = first == 0
                          ? -std::numeric_limits<double>::infinity()
                          : job.frequencyAt((first - 1) * recordSize, job.data.at((first - 1) * recordSize));
    for (std::uint64_t r = first; r < last; ++r) {
        const double* t = job.data.read(r * recordSize, recordSize, scratch.data(), hint);
        const double f = job.frequencyAt(r * recordSize, t[0]);
        if (!std::isfinite(f) || t[0] < 0 || f < previous) {
            out.issue = {r, std::isfinite(f) && t[0] >= 0};
            return out;
        }
        if (f == previous && job.ports == 2) out.equalRecords.push_back(r);
        previous = f;
        TouchstonePoint& pt = job.points[r];
        pt.freq = f;
        Complex* dst = nullptr;
        if (job.arena) {
            dst = job.arena->values() + r * values;
            pt.sParams = SParamList(job.arena, dst, values);
        } else {
            pt.sParams.resize(values);
            dst = pt.sParams.data();
        }
        ++out.built;
        for (std::size_t k = 0; k < values; ++k) dst[k] = toComplex<F>(t[1 + 2 * k], t[2 + 2 * k]);
        // A finite word in dB can still stand for a magnitude past the largest double: held, it
        // would be a value no chart draws and no writer can write.
        if constexpr (F == ValueFormat::db) {
            for (std::size_t k = 0; k < values; ++k) {
                if (!std::isfinite(dst[k].re) || !std::isfinite(dst[k].im)) {
                    out.issue = {r, false, static_cast<std::int64_t>(k)};
                    return out;
                }
            }
        }
        if (job.swapMiddle) std::swap(dst[1], dst[2]);
    }
    return out;
}

// Names the reference impedances that values are referred to when they are not all 50 ohms: S values
// stay as the file stores them, as other tools show them, and other parameters are read as the
// S-parameters at those references.
std::string referenceNote(const std::vector<double>& refs, const std::string& parameter) {
    if (allReferredTo(refs)) return {};
    const bool same = allReferredTo(refs, refs.front());
    return (parameter == "S" ? std::string("its values are")
                             : "its " + parameter + "-parameters, read as S-parameters, are") +
           " referred to " + referenceText(refs) +
           (same ? "" : " at ports 1 to " + std::to_string(refs.size())) +
           (parameter == "S" ? " as the file stores them" : "") + ", not to 50 ohms";
}

struct Parsed {
    Meta meta;
    std::vector<TouchstonePoint> points;
    std::vector<std::string> warnings;
    std::string referenceNote;
    std::vector<double> references;  // one per port
    ValueFormat format = ValueFormat::ri;
};

std::string recordText(std::uint64_t record, std::uint64_t line) {
    return "record " + std::to_string(record + 1) + " (line " + std::to_string(line) + ")";
}

// Reserves room for at least `n` values, rounded up (when large) so that the block the system maps
// for it spans whole 2 MiB pages: such a mapping is placed on a huge-page boundary and can be backed
// by huge pages throughout. Writing fresh memory otherwise costs a fault per 4 KiB page, which in a
// virtual machine can take longer than reading the text that fills it.
template <class T>
void reserveInWholeHugePages(std::vector<T>& v, std::size_t n) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    // Room the allocator keeps in front of a block it maps on its own, with a margin.
    constexpr std::size_t kHeader = 64;
    std::size_t bytes = n * sizeof(T);
    if (bytes >= kHugePage / 2) {
        bytes = (bytes + kHeader + kHugePage - 1) / kHugePage * kHugePage - kHeader;
        n = std::max(n, bytes / sizeof(T));
    }
    v.reserve(n);
    // One advice for the whole block before it is backed in parts: advice given part by part would
    // leave the pages between the parts out and split the mapping where huge pages should span it.
    adviseHugePagesCovering(v.data(), v.capacity() * sizeof(T));
}

// Thrown by a read straight from a file where the rules need the text itself (to name the line of
// a fault, or to tell noise parameters from S data): the file is then read again whole. Such files
// are rare, and the messages stay those of the text reader.
struct NeedWholeText {};

// The rules over the tokenised pieces. `whole` is the text the pieces were cut from, or nothing
// when they were read straight from a file.
Parsed parseChunks(std::string_view name, std::vector<Chunk>& chunks, Flavor flavor,
                   std::optional<std::string_view> whole) {
    Parsed out;
    Meta& meta = out.meta;
    meta = readLines(chunks);
    DataView data(chunks, meta.data);
    TokenLocator locator(chunks);
    const auto needText = [&]() -> std::string_view {
        if (!whole) throw NeedWholeText{};
        return *whole;
    };
    if (meta.optionFault)
        throw Error("line " + std::to_string(lineNumber(needText(), meta.optionFaultAt)) + ": " +
                    *meta.optionFault);
    // A two-port record's five-number half at the end of one piece, its four-number half opening
    // the next piece that holds data.
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        if (!chunks[k].endsOnFive) continue;
        std::size_t j = k + 1;
        while (j < chunks.size() && chunks[j].dataLines == 0) ++j;
        if (j < chunks.size() && chunks[j].firstLineNumbers == 4) chunks[k].fiveNumberLines.pop_back();
    }

    // Port count: the name, a keyword over it, the data for a name without one.
    const std::optional<int> named = portCountFromName(name);
    int n = named.value_or(2);
    const bool namedTwoPort = named.value_or(0) == 2;
    if (meta.ports) n = *meta.ports;
    const auto token = [&](std::uint64_t i) { return data.at(i); };
    const std::uint64_t dataLines = meta.shapes.dataLines;
    // In the version 1 layout a one-port record stands on a line of its own: lines of three values
    // are one-port data.
    const bool oneRecordLines = dataLines > 0 && meta.shapes.threeNumberLines == dataLines;

    // Where the data lines begin, worked out once and only where the port count is read from the
    // layout: most files are named by their count and hold whole records.
    std::optional<std::vector<std::uint64_t>> starts;
    const auto lineStarts = [&]() -> const std::vector<std::uint64_t>& {
        if (!starts) starts = dataLineStarts(chunks, data);
        return *starts;
    };

    // Whether the text's token t opens a line of exactly five numbers, as a noise-parameter line
    // does (frequency, minimum noise figure, |Gamma opt|, angle of Gamma opt, Rn/50).
    const auto opensFiveNumberLine = [&](std::uint64_t t) {
        // The later layout puts noise parameters after "[Noise Data]" only.
        if (meta.version2) return false;
        std::size_t k = 0;
        while (k + 1 < chunks.size() && chunks[k + 1].base <= t) ++k;
        const auto& lines = chunks[k].fiveNumberLines;
        return std::binary_search(lines.begin(), lines.end(), t - chunks[k].base);
    };
    // Whether the data value i is where a two-port's noise parameters begin: a line of five numbers
    // at the start of a record, at or below the frequency of the record before it.
    const auto opensTwoPortNoise = [&](std::uint64_t i) {
        return i >= 9 && i % 9 == 0 && i < data.size() && token(i) <= token(i - 9) &&
               opensFiveNumberLine(data.textToken(i));
    };
    // Where the S data of a two-port end when the data are read by their layout: at its first line
    // of five numbers among the network data, where that line opens noise parameters after two-port
    // records whose frequencies never fall; else at the end of the data.
    std::optional<std::uint64_t> sEnd;
    const auto twoPortSEnd = [&]() -> std::uint64_t {
        if (sEnd) return *sEnd;
        sEnd = data.size();
        if (meta.version2) return *sEnd;
        std::size_t range = 0;
        for (const Chunk& c : chunks) {
            for (const std::uint64_t local : c.fiveNumberLines) {
                const std::uint64_t t = c.base + local;
                while (range < meta.data.size() && meta.data[range].second <= t) ++range;
                if (range == meta.data.size()) return *sEnd;
                if (t < meta.data[range].first) continue;
                const std::uint64_t i = *data.dataIndex(t);
                if (opensTwoPortNoise(i) && recordFrequenciesRise(i, 2, token)) sEnd = i;
                return *sEnd;
            }
        }
        return *sEnd;
    };
    // Where the records of `ports` ports end: a two-port's noise parameters are no records.
    const auto recordsEnd = [&](int ports) { return ports == 2 ? twoPortSEnd() : data.size(); };
    // The port count, `least` to `most`, whose records the lines lay out (linesLayOutRecords):
    // first as a version 1 layout writes them, row by row, else merely each record beginning a line,
    // two records at least; in each, records that take every value before those whose last one is
    // cut short, and the smallest count first. Nothing when the lines show none.
    const auto portsTheLinesShow = [&](int least, int most,
                                       const std::function<bool(int)>& allowed) -> std::optional<int> {
        for (const bool rows : {true, false}) {
            for (const bool whole : {true, false}) {
                for (int c = least; c <= most; ++c) {
                    const std::uint64_t end = recordsEnd(c);
                    const std::uint64_t size = recordSizeOf(c);
                    if (allowed(c) && (end % size == 0) == whole && (rows || end > size) &&
                        linesLayOutRecords(lineStarts(), c, end, rows))
                        return c;
                }
            }
        }
        return std::nullopt;
    };
    if (!meta.ports && n == 2 && portCountFromData(name)) {
        // ".snp" and ".txt" stand for any port count the program reads, up to the largest a name
        // may give. The counts instruments write, 1 to 6, are tried first, by the line layout and
        // then by whole records whose frequencies never fall, before any larger count: a larger
        // count's records can stand where a smaller count's do (eleven two-port records of nine
        // values on one line make one seven-port record of 99). The line layout gives a count as it
        // gives a named one, with its last record cut short or not; data whose layout and sweep show
        // no count take the smallest count whose whole records take every value.
        const auto rises = [&](int c) { return recordFrequenciesRise(data.size(), c, token); };
        const auto allCounts = [](int) { return true; };
        std::optional<int> fitting;
        const auto countIn = [&](int least, int most) -> std::optional<int> {
            if (const auto shown = portsTheLinesShow(least, most, allCounts)) return shown;
            const InferredPorts inferred =
                inferTouchstoneNumPortsFromTokenCount(data.size(), least, most, rises);
            if (!fitting) fitting = inferred.fitting;
            return inferred.rising;
        };
        if (const auto c = countIn(1, kCommonPortCounts))
            n = *c;
        else if (const auto larger = countIn(kCommonPortCounts + 1, kMaxTouchstonePorts))
            n = *larger;
        else
            n = fitting.value_or(n);
    }

    // Data whose values make records of another port count, with frequencies that never fall, where
    // those of the count the name or a keyword gives fall short or go wrong: read as the named count
    // they would put values under wrong names. The count the lines show comes first; in a layout
    // that shows none, whole records of another count, more than one of them. Only the smaller
    // counts are looked for: a larger count's records can begin where a smaller count's lines do
    // (eleven two-port lines of nine values hold one seven-port record of 99), so that a named file
    // read right would be refused.
    const bool countGiven = named.has_value() || meta.ports.has_value();
    const auto refuseOtherPortCount = [&] {
        if (!countGiven) return;
        const auto rises = [&](int c) { return recordFrequenciesRise(recordsEnd(c), c, token); };
        std::optional<int> other =
            portsTheLinesShow(1, kCommonPortCounts, [&](int c) { return c != n && rises(c); });
        for (int c = 1; c <= kCommonPortCounts && !other; ++c) {
            const std::uint64_t size = recordSizeOf(c);
            if (c != n && data.size() >= 2 * size && data.size() % size == 0 &&
                recordFrequenciesRise(data.size(), c, token))
                other = c;
        }
        if (other)
            throw PortCountMismatch(
                *other, n,
                "its data are " + std::to_string(*other) + "-port, not " + std::to_string(n) + "-port");
    };

    const std::uint64_t values = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n);
    const std::uint64_t recordSize = 1 + 2 * values;
    std::uint64_t records = data.size() / recordSize;

    // What the points will cost, judged before a single one is built: a text of a few bytes per
    // value can describe far more memory than it takes itself.
    {
        const std::uint64_t cost = records * touchstonePointBytes(values) + meta.header.size();
        if (cost > kMaxTouchstoneBuildBytes) {
            std::uint64_t bytes = 0;
            for (const Chunk& c : chunks) bytes += c.bytes;
            refuseTooLargeToRead(name, bytes, pointsCostCause(records, n, cost));
        }
    }

    // A two-port record stands on one line in the version 1 layout: the data lines of a file named
    // as a two-port that each hold the three values of a one-port record are one-port data, even
    // where their count happens to fill whole two-port records.
    if (namedTwoPort && n == 2 && !meta.ports && oneRecordLines)
        throw PortCountMismatch(
            1, 2, "its data are 1-port, not 2-port: each data line holds the 3 values of a one-port record");

    // A word among the numbers would move every later value to the wrong place, or stand for a value
    // nobody measured.
    for (const Event& e : meta.bad) {
        if (data.dataIndex(e.token))
            throw Error(notANumberCause(lineNumber(needText(), e.text.data()), e.text));
    }

    // What no option line names is the format's own default, as every other tool reads it: GHz and MA.
    out.format = meta.namedFormat.value_or(flavor == Flavor::part ? ValueFormat::ri : ValueFormat::ma);
    const FrequencyScale scale{meta.unitFactor.value_or(1e9)};

    const bool swapMiddle = n == 2 && meta.order12_21.value_or(meta.oldOrderMarker);

    // Values of three ports and more share one block; the lists take one reference each.
    SParamArena* arena = nullptr;
    if (values > SParamList::kInline && records > 0)
        arena = SParamArena::create(records * values, static_cast<std::int64_t>(records) + 1);
    reserveInWholeHugePages(out.points, records);
    {
        // Fresh memory is backed on every core at once: zeroing pages is most of its cost.
        const std::size_t pointBytes = records * sizeof(TouchstonePoint);
        const std::size_t valueBytes = arena ? records * values * sizeof(Complex) : 0;
        const std::size_t backers =
            std::clamp<std::size_t>((pointBytes + valueBytes) >> 21, 1, workerCount());
        runParts(backers, [&](std::size_t i) {
            auto* p = reinterpret_cast<char*>(out.points.data());
            prefaultForWriting(p + pointBytes * i / backers,
                               pointBytes * (i + 1) / backers - pointBytes * i / backers);
            if (arena) {
                auto* v = reinterpret_cast<char*>(arena->values());
                prefaultForWriting(v + valueBytes * i / backers,
                                   valueBytes * (i + 1) / backers - valueBytes * i / backers);
            }
        });
    }
    out.points.resize(records);
    std::vector<std::pair<std::uint64_t, WrittenDecimal>> longFirsts;
    std::vector<std::pair<std::uint64_t, std::string_view>> longerFirsts;
    for (const Chunk& c : chunks) {
        longFirsts.insert(longFirsts.end(), c.longFirsts.begin(), c.longFirsts.end());
        longerFirsts.insert(longerFirsts.end(), c.longerFirsts.begin(), c.longerFirsts.end());
    }
    const bool anyLongFirst = !longFirsts.empty() || !longerFirsts.empty();
    BuildJob job{data, out.points, n, scale, swapMiddle, arena, longFirsts, longerFirsts, anyLongFirst};
    // Polar formats cost a power and a sine and cosine per value: smaller parts are worth a thread.
    const std::uint64_t perPart = out.format == ValueFormat::ri ? 200000 : 40000;
    const std::size_t parts =
        std::clamp<std::size_t>(static_cast<std::size_t>(records * recordSize / perPart), 1, workerCount());
    std::vector<PartResult> results(parts);
    runParts(parts, [&](std::size_t i) {
        const std::uint64_t first = records * i / parts;
        const std::uint64_t last = records * (i + 1) / parts;
        switch (out.format) {
            case ValueFormat::ri:
                results[i] = buildPart<ValueFormat::ri>(job, first, last);
                break;
            case ValueFormat::ma:
                results[i] = buildPart<ValueFormat::ma>(job, first, last);
                break;
            case ValueFormat::db:
                results[i] = buildPart<ValueFormat::db>(job, first, last);
                break;
        }
    });
    if (arena) {
        std::uint64_t built = 0;
        for (const auto& r : results) built += r.built;
        arena->release(static_cast<std::int64_t>(records - built) + 1);
    }

    // Noise parameters from the data value `from` to the end of the data: lines of five numbers
    // each, the last one perhaps cut short (said). Anything else among them, such as S records after
    // them, is refused naming its line: read as noise it would be dropped unsaid.
    const auto readNoiseLines = [&](std::uint64_t from) {
        const auto& lines = lineStarts();
        const auto valuesFrom = [&](auto it) { return (it + 1 == lines.end() ? data.size() : it[1]) - *it; };
        for (auto it = std::lower_bound(lines.begin(), lines.end(), from); it != lines.end(); ++it) {
            const std::uint64_t values = valuesFrom(it);
            const bool last = it + 1 == lines.end();
            const bool twoPortRecord = values == 9 || (values == 5 && !last && valuesFrom(it + 1) == 4);
            if (values == 5 && !twoPortRecord) continue;
            if (last && values < 5) {
                out.warnings.push_back("the last line of noise parameters is incomplete: " +
                                       std::to_string(values) + " value(s) left over");
                return;
            }
            const std::string line =
                "line " + std::to_string(lineNumber(needText(), locator.find(data.textToken(*it))));
            if (twoPortRecord) throw Error(line + ": a two-port record after the noise parameters");
            throw Error(line + ": " + std::to_string(values) +
                        " value(s) where a line of noise parameters holds 5");
        }
    };

    // The first record that cannot stand: the start of a two-port's noise parameters ends the S
    // data, anything else refuses the file.
    std::uint64_t end = records;
    for (const auto& part : results) {
        bool done = false;
        for (const std::uint64_t r : part.equalRecords) {
            if (opensFiveNumberLine(data.textToken(r * recordSize))) {
                end = r;
                done = true;
                break;
            }
        }
        if (done) break;
        const Issue& issue = part.issue;
        if (issue.record == std::numeric_limits<std::uint64_t>::max()) continue;
        const std::uint64_t first = data.textToken(issue.record * recordSize);
        if (issue.decreasing && n == 2 && opensFiveNumberLine(first)) {
            end = issue.record;
            break;
        }
        refuseOtherPortCount();
        const std::string_view text = needText();
        const char* const textEnd = text.data() + text.size();
        if (issue.overflowing >= 0) {
            const char* value =
                locator.find(data.textToken(issue.record * recordSize + 1 + 2 * issue.overflowing));
            throw Error(overflowingDbCause(lineNumber(text, value), tokenAt(value, textEnd)));
        }
        const char* at = locator.find(first);
        const std::string where = recordText(issue.record, lineNumber(text, at));
        const std::string word(tokenAt(at, textEnd));
        double v = 0;
        if (!parseNumberToken(word, v))
            throw Error(where + ": the frequency \"" + word + "\" is not a number");
        if (!std::isfinite(v) || !std::isfinite(scale(v)))
            throw Error(where + ": the frequency \"" + word + "\" is not a finite number");
        if (v < 0) throw Error(where + ": the frequency \"" + word + "\" is negative");
        throw Error(where + ": the frequency \"" + word + "\" is below that of record " +
                    std::to_string(issue.record));
    }
    if (end < records) {
        out.points.resize(end);
        readNoiseLines(end * recordSize);
    } else if (data.size() % recordSize != 0 && n == 2 && opensTwoPortNoise(records * recordSize)) {
        readNoiseLines(records * recordSize);
    } else if (data.size() % recordSize != 0) {
        // Values left over are a record cut short where the lines lay out records of this count, in
        // whatever layout; elsewhere they may be whole records of another count.
        if (!linesLayOutRecords(lineStarts(), n, data.size(), false)) refuseOtherPortCount();
        out.warnings.push_back("the last record is incomplete: " + std::to_string(data.size() % recordSize) +
                               " value(s) left over");
    }
    if (meta.frequencies && *meta.frequencies != out.points.size())
        throw Error("[Number of Frequencies] is " + std::to_string(*meta.frequencies) +
                    " but the network data hold " + std::to_string(out.points.size()));

    if (meta.referenceGiven) {
        for (const auto& [b, e] : meta.referenceTokens) {
            for (std::uint64_t t = b; t < e; ++t) {
                std::size_t k = 0;
                while (k + 1 < chunks.size() && chunks[k + 1].base <= t) ++k;
                meta.references.push_back(chunks[k].tokens[t - chunks[k].base]);
            }
        }
        if (meta.references.size() != static_cast<std::size_t>(n))
            throw Error("[Reference] gives " + std::to_string(meta.references.size()) + " value(s) for " +
                        std::to_string(n) + " port(s)");
        for (const double z : meta.references) {
            if (!std::isfinite(z) || z <= 0)
                throw Error("[Reference] holds an impedance that is not above 0");
        }
        out.references = meta.references;
    } else {
        out.references.assign(static_cast<std::size_t>(n), meta.optionReference.value_or(50.0));
    }
    // What every way in holds is S: other parameters are converted at the ports' references, values
    // of a version 1 file being normalised to the option line's R.
    const auto other = networkParametersNamed(meta.parameter.value_or("S"));
    if (other)
        convertToScattering(
            out.points, n, *other, out.references,
            meta.version2 ? std::nullopt : std::optional(meta.optionReference.value_or(50.0)));
    out.referenceNote = referenceNote(out.references, meta.parameter.value_or("S"));
    // The defaults are the format's, but a file written without them may mean others: said, as a
    // reference other than 50 ohms is.
    if (!meta.optionLine && !out.points.empty())
        out.warnings.push_back(flavor == Flavor::part ? kPartNoOptionLineWarning : kNoOptionLineWarning);
    return out;
}

Parsed parseText(std::string_view name, std::string_view text, Flavor flavor) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    refuseBinary(name, text);
    std::vector<Chunk> chunks = tokenizeText(name, text);
    return parseChunks(name, chunks, flavor, text);
}

TouchstoneRead readOut(std::string_view name, Parsed parsed) {
    TouchstoneRead out;
    out.file.name = std::string(name);
    out.file.isVisible = true;
    out.file.isSpreadsheet = false;
    out.file.format = pairFormatName(parsed.format);
    out.file.s2pHeader = std::move(parsed.meta.header);
    out.file.s2pData = std::move(parsed.points);
    out.file.referenceImpedances = std::move(parsed.references);
    out.warnings = std::move(parsed.warnings);
    out.file.readWarnings = out.warnings;
    out.referenceNote = std::move(parsed.referenceNote);
    out.file.referenceNote = out.referenceNote;
    return out;
}

TouchstoneRead readTouchstone(std::string_view name, std::string_view text, Flavor flavor) {
    if (auto decoded = decodeUtf16Text(text)) return readTouchstone(name, *decoded, flavor);
    return readOut(name, parseText(name, text, flavor));
}

TouchstoneRead readTouchstoneFile(const std::string& path, Flavor flavor) {
    const std::string_view name = lastPathSegment(path);
#ifdef KORVEX_HAVE_PREAD
    const GatedFile gated(path, FileKind::text);
    const int fd = gated.fd();
    try {
        if (auto chunks = tokenizeFile(name, fd))
            return readOut(name, parseChunks(name, *chunks, flavor, std::nullopt));
    } catch (const NeedWholeText&) {
    }
#endif
    const FileBytes bytes(path);
    return readTouchstone(name, bytes.bytes(), flavor);
}

}  // namespace

std::string overflowingDbCause(std::uint64_t line, std::string_view word) {
    return notANumberCause(line, word) + " as a magnitude in dB";
}

std::string notANumberCause(std::uint64_t line, std::string_view word) {
    constexpr std::size_t kLongest = 24;
    double v = 0;
    return "line " + std::to_string(line) + ": \"" + std::string(utf8Prefix(word, kLongest)) +
           (word.size() > kLongest ? "..." : "") + "\" is not a " +
           (parseNumberToken(word, v) ? "finite number" : "number");
}

void writeDiagnostic(const DiagnosticLog& log, const std::string& line) {
    if (log) {
        log(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

TouchstoneRead readSharedTouchstone(std::string_view name, std::string_view text) {
    return readTouchstone(name, text, Flavor::shared);
}

TouchstoneRead readSharedTouchstoneFile(const std::string& path) {
    return readTouchstoneFile(path, Flavor::shared);
}

RFFile _parseContent(std::string_view name, std::string_view text) {
    return readSharedTouchstone(name, text).file;
}

TouchstoneRead readChartTouchstone(std::string_view name, std::string_view text) {
    TouchstoneRead read = readTouchstone(name, text, Flavor::chart);
    read.file.s2pHeader = std::string(trim(read.file.s2pHeader));
    return read;
}

TouchstoneRead readPartTouchstone(std::string_view name, std::string_view text) {
    return readTouchstone(name, text, Flavor::part);
}

TouchstoneRead readChartTouchstoneFile(const std::string& path) {
    TouchstoneRead read = readTouchstoneFile(path, Flavor::chart);
    read.file.s2pHeader = std::string(trim(read.file.s2pHeader));
    return read;
}

std::optional<std::string> leadingTouchstoneOptionLine(std::string_view text) {
    try {
        if (auto decoded = decodeUtf16Text(text)) return leadingTouchstoneOptionLine(*decoded);
    } catch (const Error&) {
        return std::nullopt;
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // As readLines walks: an information block is passed over, and nothing after "[End]" is read.
    struct Sink {
        std::optional<std::string> found;
        bool information = false;
        bool line(LineKind kind, std::string_view t) {
            if (kind == LineKind::keyword) {
                const auto k = readKeywordLine(t);
                if (k && k->name == "end" && !information) return false;
                if (k && k->name == "begin information") information = true;
                if (k && k->name == "end information") information = false;
            }
            if (kind == LineKind::option && !information) found = std::string(t);
            return !found;
        }
        bool dataLine(const char*) { return information; }
        bool number(double, const char*) { return information; }
        bool bad(std::string_view) { return information; }
    } sink;
    tokenize<Sink, false>(text.data(), text.data() + text.size(), sink);
    return sink.found;
}

}  // namespace korvex
