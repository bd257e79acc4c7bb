/*
 * Checks which lines the records write to the trace when their methods run. The calls are made in
 * a child process through TRACE_OF, and the parent gets the trace text back and picks out the
 * lines of one tag with TextsOf. Since the child works on a copy of the memory, application
 * properties have to be set before TRACE_OF, and nothing the body changes in memory reaches the
 * checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "CData_All.h"
#include "CData_Basic.h"
#include "RecordTestSupport.h"
#include "TraceCapture.h"

using namespace record_testing;

namespace {

class RecordTrace : public RecordTest {};

// The texts of the trace lines under a tag, in their order.
std::vector<std::string> TextsOf(const std::string& trace, const std::string& tag) {
    std::vector<std::string> texts;
    std::istringstream in(trace);
    // The colon belongs to the mark: without it, "CData_All" would also pick up the lines of
    // "CData_AllCfg" and "CData_AllDialName".
    const std::string mark = tag + ": ";
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find(mark);
        if (at == std::string::npos) continue;
        std::string text = line.substr(at + mark.size());
        // getline removes only the line feed, so a carriage return before it would spoil the
        // comparison.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        texts.push_back(text);
    }
    return texts;
}

}  // namespace

TEST_F(RecordTrace, BasicSettingsBlocksNameThemselves) {
    TRACE_OF(trace, [] {
        CData_Basic b;
        std::array<uint8_t, BLOCK_SIZE> buf{};
        b.MoveBlock(DATADIR_DATA, buf, CData_Basic::PART_SWITCHES);
        b.MoveBlock(DATADIR_REQUEST, buf, CData_Basic::PART_UNITNAME);
        // An empty buffer and the part number 99 must still leave their trace lines, so the line
        // is written whether or not a block results.
        b.MoveBlock(DATADIR_DECODE, std::span<uint8_t>(), CData_Basic::PART_SMS);
        b.MoveBlock(DATADIR_DATA, buf, 99);
    });
    // Every call first, then the unit-name and SMS blocks add their own line.
    EXPECT_EQ(TextsOf(trace, "CData_Basic"), (std::vector<std::string>{"MoveBlock()", "MoveBlock()", "UNIT NAME",
                                                                       "MoveBlock()", "SMS ServiceNo", "MoveBlock()"}));
}

TEST_F(RecordTrace, ContainersNameTheirOperations) {
    // Set in the parent, before the fork, so that the child's records are made with these
    // properties on.
    app.m_bCfgEdition = 1;
    app.m_bPbEdition = 1;
    app.m_bPropGVoxBox = 1;
    app.m_bPropKeyDefaults = 1;
    const std::string path = (session.root() / "Trace.Zrn").string();
    TRACE_OF(trace, [&] {
        CData_All a, b;
        (void)(a != b);
        (void)(a.m_AllCfg != b.m_AllCfg);
        (void)(a.m_AllDialName != b.m_AllDialName);
        a.SetGVoxBox();
        a.SetKeyDefaults();
        CData::SetFileName(path.c_str());
        a.MoveFile(MOVEFILE_WRITE, 0);
        a.MoveFileKavlin();
        a.MoveFilePabx();
    });
    const std::vector<std::string> all = TextsOf(trace, "CData_All");
    for (const char* text :
         {"operator!=()", "SetGVoxBox()", "SetKeyDefaults()", "MoveFile()", "MoveFileKavlin()", "MoveFilePabx()"})
        EXPECT_NE(std::find(all.begin(), all.end(), text), all.end()) << text;
    // The partner readers name the file they read, right behind their own line.
    for (const char* op : {"MoveFileKavlin()", "MoveFilePabx()"}) {
        // The path must be the very next CData_All line. The two ASSERTs keep the test from
        // reading past the end when the line is missing or is the last one.
        auto at = std::find(all.begin(), all.end(), op);
        ASSERT_NE(at, all.end());
        ASSERT_NE(at + 1, all.end());
        EXPECT_EQ(*(at + 1), path) << op;
    }
    const std::vector<std::string> cfg = TextsOf(trace, "CData_AllCfg");
    for (const char* text : {"operator!=()", "operator==()", "MoveFile()"})
        EXPECT_NE(std::find(cfg.begin(), cfg.end(), text), cfg.end()) << text;
    // The body never calls Sort() or operator==() itself, so they appear only if one of its calls
    // leads there.
    const std::vector<std::string> book = TextsOf(trace, "CData_AllDialName");
    for (const char* text : {"operator!=()", "operator==()", "MoveFile()", "Sort()"})
        EXPECT_NE(std::find(book.begin(), book.end(), text), book.end()) << text;
}
