// Runs every parsing case of a public JSON conformance suite through the
// export loader. The suite lives outside the repository and is read in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/export_document.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(ZORVAN_PEER_SUITE_DIR) / "test_parsing";

/// Whether the text's first byte after JSON whitespace opens an object or array.
bool RootIsContainer(const std::string& bytes) {
    const auto first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string::npos && (bytes[first] == '{' || bytes[first] == '[');
}

/// Whether the loader accepts the file; any failure other than LoadFailure
/// escapes and fails the test.
bool Loads(const fs::path& file) {
    try {
        ExportDocument document(file.string());
        return true;
    } catch (const LoadFailure&) {
        return false;
    }
}

struct Counts {
    int acceptedValid = 0;       // y_ with an object or array root: loaded
    int rejectedScalarRoot = 0;  // y_ with any other root: failed, as the export needs a container
    int rejectedInvalid = 0;     // n_: failed
    int acceptedOptional = 0;    // i_: loaded
    int rejectedOptional = 0;    // i_: failed
};

TEST(PeerJsonSuite, EveryCaseLoadsOrFailsAsTheExportRulesSay) {
    if (!fs::is_directory(kCases)) {
        // A CI run must not pass without the suite; elsewhere it may be missing.
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string_view(ci) == "true") FAIL() << "peer JSON suite not found at " << kCases;
        std::cerr << "peer JSON suite not found at " << kCases << ": this test is skipped\n";
        GTEST_SKIP() << "peer JSON suite not found at " << kCases;
    }

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kCases)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no cases in " << kCases;

    Counts counts;
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        const bool loaded = Loads(file);
        switch (name.front()) {
            case 'y':
                if (RootIsContainer(testing::ReadBytes(file.string()))) {
                    EXPECT_TRUE(loaded) << "valid JSON with a container root must load";
                    counts.acceptedValid += loaded;
                } else {
                    EXPECT_FALSE(loaded) << "a root that is neither object nor array must fail";
                    counts.rejectedScalarRoot += !loaded;
                }
                break;
            case 'n':
                EXPECT_FALSE(loaded) << "invalid JSON must fail";
                counts.rejectedInvalid += !loaded;
                break;
            case 'i': (loaded ? counts.acceptedOptional : counts.rejectedOptional)++; break;
            default: ADD_FAILURE() << "unexpected case name";
        }
    }
    std::cout << files.size() << " cases: y_ loaded " << counts.acceptedValid << ", y_ scalar root failed "
              << counts.rejectedScalarRoot << ", n_ failed " << counts.rejectedInvalid << ", i_ loaded "
              << counts.acceptedOptional << ", i_ failed " << counts.rejectedOptional << "\n";
}

}  // namespace
}  // namespace zorvan
