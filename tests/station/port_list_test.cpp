/*
 * Runs expand_ports on a scratch folder of device-like names and checks both halves of its result:
 * the ports to use and the problems to report. Ordinary files and a symbolic link are enough here,
 * so no serial device is needed.
 */
#include "station/port_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/program_run.h"

namespace orvex::station {
namespace {

using orvex::testing::read_file;
using orvex::testing::ScratchDir;

class PortListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyACM0"}) {
            std::ofstream(dir / name).put('\n');
        }
        // The link's name does not match ttyUSB*, so it can be found to be a duplicate only by
        // what it points to.
        std::filesystem::create_symlink(dir / "ttyUSB1", dir / "by-id-board");
    }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    ScratchDir dir;
};

TEST_F(PortListTest, PatternsExpandSortedAndWordsStayAsGiven) {
    // Sorting applies within a pattern's matches; the arguments keep their order, so ttyACM0 stays
    // ahead of the ttyUSB names because it was given first.
    const PortList list = expand_ports({at("ttyACM0"), at("ttyUSB*"), at("missing")});
    EXPECT_EQ(list.ports, (std::vector<std::string>{at("ttyACM0"), at("ttyUSB0"), at("ttyUSB1"),
                                                    at("ttyUSB10"), at("missing")}));
    // A port that does not exist is its worker's to report; the job still starts.
    EXPECT_TRUE(list.problems.empty());
}

TEST_F(PortListTest, TheSameDeviceTwiceOrAnEmptyPatternIsAProblem) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> ports;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {{at("ttyUSB0"), at("ttyUSB0")},
         {at("ttyUSB0")},
         "The port '" + at("ttyUSB0") + "' is given twice."},
        {{at("ttyUSB1"), at("by-id-board")},
         {at("ttyUSB1")},
         "The ports '" + at("ttyUSB1") + "' and '" + at("by-id-board") + "' are the same device."},
        {{at("ttyUSB*"), at("ttyUSB1")},
         {at("ttyUSB0"), at("ttyUSB1"), at("ttyUSB10")},
         "The port '" + at("ttyUSB1") + "' is given twice."},
        {{at("ttyS*"), at("ttyACM0")}, {at("ttyACM0")}, "No port matches '" + at("ttyS*") + "'."},
    };
    // The first mention of a device stays in the list under the name it was given, and the later
    // one becomes a problem. An unmatched pattern adds no port, unlike a plain missing name.
    for (const Case& c : cases) {
        const PortList list = expand_ports(c.given);
        EXPECT_EQ(list.ports, c.ports) << c.problem;
        EXPECT_EQ(list.problems, std::vector<std::string>({c.problem}));
    }
}

}  // namespace
}  // namespace orvex::station
