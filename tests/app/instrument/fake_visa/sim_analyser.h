#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace korvex::test {

// A simulated network analyser for the instrument tests: it understands the SCPI commands of the
// S-parameter and screen image chains, keeps files on simulated drives and an error queue, and
// can be made to fail in the ways real analysers and buses fail.
struct SimConfig {
    std::string idn;
    std::set<std::string> folders;  // folders that accept stored files: "D:", "C:\\TEMP", ...
    bool portDataQuoted = false;    // answers :CALC:DATA:SNP:PORT? "1,2"
    bool portDataUnquoted = false;  // answers :CALC:DATA:SNP:PORT? 1,2
    bool screenDump = false;        // answers :HCOP:SDUM:DATA?
    std::set<std::string> screenDumpFormats{"BMP", "PNG"};
    bool memoryData = false;        // answers :MMEM:DATA?
    bool hardcopyFile = false;      // :HCOP:FILE and :HCOP:IMME
    std::size_t imageBytes = 5000;  // size of every image it makes
    int bmpBits = 24;               // colour depth of its BMP images: 1, 4, 8, 16, 24 or 32
    bool bmpTopDown = false;        // its BMP rows run from the top
    bool pngFiles = true;           // :MMEM:STOR:IMAG accepts ".png" files
    // Faults.
    bool silent = false;              // never answers a query
    bool dataSilent = false;          // answers *IDN?, *OPC? and SYST:ERR? but never a data query
    bool emptyData = false;           // answers every data query with an empty reply
    bool errorStatus = false;         // every bus call fails
    bool shortBlock = false;          // blocks declare twice the bytes they carry
    int replyDelayMs = 0;             // each reply comes this late
    int silentTimeoutMs = 0;          // how long a read without a reply takes to time out
    std::string storeError;           // left in the error queue by every store command
    bool errorAsData = false;         // answers every data query with an error text instead of data
    bool refusalsQueuedOnly = false;  // a refused command succeeds on the bus; only SYST:ERR? tells

    static SimConfig ena();
    static SimConfig pna();
};

struct SimRead {
    std::int32_t status = 0;
    std::string bytes;
};

inline constexpr std::int32_t kSimTimeout = static_cast<std::int32_t>(0xBFFF0015u);
inline constexpr std::int32_t kSimIoError = static_cast<std::int32_t>(0xBFFF003Eu);
inline constexpr std::int32_t kSimNotFound = static_cast<std::int32_t>(0xBFFF0011u);
inline constexpr std::int32_t kSimMaxCount = 0x3FFF0006;

class SimAnalyser {
  public:
    void configure(const SimConfig& config);
    SimConfig config() const;

    // One message from the controller (a trailing line feed is dropped). False: refused.
    bool write(const std::string& message);
    // Up to `count` bytes of the reply being sent; kSimMaxCount while more remain.
    SimRead read(std::size_t count);
    bool hasOutput() const;
    // Whole pending reply, for transports without an end indicator.
    std::string takeOutput();

    // The commands received, in order, without line feeds.
    std::vector<std::string> commands() const;
    // Bus calls of the fake VISA library ("viOpen GPIB0::5::INSTR 0 0", "viRead 65536", ...).
    std::vector<std::string> calls() const;
    void note(const std::string& call);
    std::map<std::string, std::string> files() const;
    void putFile(const std::string& name, const std::string& bytes);
    void clearLogs();

    static std::string touchstone(int numPorts);
    // A PNG-signed image, or a real uncompressed BMP of the given depth, of exactly `bytes` bytes
    // (a BMP is padded after its pixels).
    static std::string image(const std::string& format, std::size_t bytes, int bmpBits = 24,
                             bool topDown = false);
    static std::string block(const std::string& data, bool shortBlock = false);

  private:
    void handle(const std::string& command, bool& accepted);
    bool folderAccepts(const std::string& file) const;

    mutable std::mutex mutex_;
    SimConfig config_;
    std::string output_;
    std::deque<std::string> errors_;
    std::map<std::string, std::string> files_;
    std::vector<std::string> commands_;
    std::vector<std::string> calls_;
    int snpPorts_ = 2;
    std::string dumpFormat_ = "BMP";
    std::string hardcopyTarget_;
};

}  // namespace korvex::test
