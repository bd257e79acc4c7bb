/*
 * Tests the decisions taken before a firmware goes to a telephone: whether it fits, whether to
 * ask, and what to log. Firmware is made as hex text and loaded by the real reader, and the
 * telephone's record is built to bytes and parsed back, so both sides reach the checks the way
 * real data would. CDownloadChecks gets the switches and a fake operator, which gives a fixed
 * answer and records what it was asked. Without server mode the messages arrive as boxes, in
 * server mode as log lines if the log is on. The last test needs real files and works in a
 * temporary folder.
 */
#include "CDownloadChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FirmwareHex.h"
#include "TempSession.h"

namespace {

// The same answer is given to each box. Texts and styles are added together, so entries with the
// same index belong to one box.
struct FakeOperator : IDwlOperator {
    int answer = IDYES;
    std::vector<std::string> boxes;  // text of each message box
    std::vector<unsigned> styles;
    std::vector<std::string> log;
    int MessageBox(const std::string& text, unsigned style) override {
        boxes.push_back(text);
        styles.push_back(style);
        return answer;
    }
    void LogWrite(const std::string& text) override { log.push_back(text); }
};

// The edition goes in twice, in the version block and in the image itself. An empty header makes a
// firmware for which the edition is not compared.
std::string HexOf(uint8_t type, const std::string& header, int oem, const std::string& version,
                  std::array<uint8_t, 4> db) {
    fwhex::Image img = fwhex::Sample(1, fwhex::SampleVersion(type, uint8_t(oem), version, db));
    img.name = header;
    img.oem = oem;
    return fwhex::ToHex(img);
}

// The default database version is the same as in Phone, so the question about the database stays
// away unless a case passes another one.
dwl::CData Firmware(uint8_t type, const std::string& header, int oem, const std::string& version,
                    std::array<uint8_t, 4> db = {0, 0, 0, 1}) {
    const std::string text = HexOf(type, header, oem, version, db);
    dwl::CData d;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(d.LoadImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())), 1);
    return d;
}

// Building and parsing again fills the record from bytes, including what the parser derives from
// them, such as the version number.
CVersionInfo Phone(uint8_t type, uint8_t oem, const std::string& version, std::array<uint8_t, 4> db = {0, 0, 0, 1}) {
    CVersionInfo v;
    uint8_t block[CVersionInfo::MAX_BLOCK];
    const int n = fwhex::SampleVersion(type, oem, version, db).Build(block);
    EXPECT_EQ(v.Parse(std::span<const uint8_t>(block, size_t(n))), 1);
    return v;
}

}  // namespace

TEST(DownloadChecks, CheckSoftwareVersions) {
    struct Case {
        const char* name;
        dwl::CData fw;
        CVersionInfo phone;
        DwlSwitches app;
        int answer;
        int result;
        std::vector<int> asked;  // string ids shown, in order
    };
    const DwlSwitches normal;
    // Switching off the type check drops the comparison of the edition but not that of the
    // telephone type, which still refuses.
    DwlSwitches noVersion, noType;
    noVersion.m_bCheckVersion = false;
    noType.m_bCheckType = false;
    // String 61206 is a refusal: the result is 0 even where the answer would be yes. 61205
    // (older), 61244 (same) and 61235 (database) are questions, and the answer decides. V2.00
    // against V2.10 compares 2.0 with 2.1, so it is older, and No gives 0. V2.1 and X2.10 are the
    // same, since the first letter is dropped and both read as 2.1.
    const Case cases[] = {
        {"newer firmware", Firmware(0, "K600", 0, "V2.10"), Phone(0, 0, "V2.00"), normal, IDNO, 1, {}},
        {"older, yes", Firmware(0, "K600", 0, "V2.00"), Phone(0, 0, "V2.10"), normal, IDYES, 1, {61205}},
        {"older, no", Firmware(0, "K600", 0, "V2.00"), Phone(0, 0, "V2.10"), normal, IDNO, 0, {61205}},
        {"same, no", Firmware(0, "K600", 0, "V2.10"), Phone(0, 0, "V2.10"), normal, IDNO, 0, {61244}},
        {"same as a number", Firmware(0, "K600", 0, "V2.1"), Phone(0, 0, "X2.10"), normal, IDYES, 1, {61244}},
        {"older, not checked", Firmware(0, "K600", 0, "V1.00"), Phone(0, 0, "V2.10"), noVersion, IDNO, 1, {}},
        {"edition differs", Firmware(0, "K600", 2, "V3.00"), Phone(0, 0, "V2.00"), normal, IDYES, 0, {61206}},
        {"edition differs, not checked", Firmware(0, "K600", 2, "V3.00"), Phone(0, 0, "V2.00"), noType, IDYES, 1, {}},
        {"no header: no edition check", Firmware(0, "", 2, "V3.00"), Phone(0, 0, "V2.00"), normal, IDYES, 1, {}},
        {"type 16 takes type 0", Firmware(0, "", 0, "V3.00"), Phone(16, 0, "V2.00"), normal, IDNO, 1, {}},
        {"type 1 refuses type 0", Firmware(0, "", 0, "V3.00"), Phone(1, 0, "V2.00"), normal, IDYES, 0, {61206}},
        {"type always checked", Firmware(0, "", 0, "V3.00"), Phone(1, 0, "V2.00"), noType, IDYES, 0, {61206}},
        {"database differs, yes",
         Firmware(0, "", 0, "V3.00", {0, 0, 0, 2}),
         Phone(0, 0, "V2.00"),
         normal,
         IDYES,
         1,
         {61235}},
        {"database differs, no",
         Firmware(0, "", 0, "V3.00", {1, 0, 0, 1}),
         Phone(0, 0, "V2.00"),
         normal,
         IDNO,
         0,
         {61235}},
        {"telephone record did not parse", Firmware(0, "", 0, "V3.00"), CVersionInfo(), normal, IDYES, 0, {61206}},
        {"no firmware loaded", dwl::CData(), Phone(0, 0, "V2.00"), normal, IDYES, 0, {61206}},
        {"older and database, both yes",
         Firmware(0, "", 0, "V1.00", {0, 0, 0, 2}),
         Phone(0, 0, "V2.00"),
         normal,
         IDYES,
         1,
         {61205, 61235}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOperator op;
        // Where a case expects 1 with the answer No, any question asked by mistake would turn the
        // result to 0.
        op.answer = c.answer;
        CDownloadChecks checks(c.app, op);
        EXPECT_EQ(checks.CheckSoftwareVersions(c.fw, c.phone), c.result);
        std::vector<std::string> expect;
        for (int id : c.asked) expect.push_back(DwlString(id));
        EXPECT_EQ(op.boxes, expect);
        // The loop is bounded by both lists because a mismatch in the check above does not end the
        // test.
        for (size_t i = 0; i < c.asked.size() && i < op.styles.size(); ++i)
            EXPECT_EQ(op.styles[i], c.asked[i] == 61206 ? MB_ICONHAND : unsigned(MB_YESNO | MB_ICONQUESTION));
        EXPECT_TRUE(op.log.empty());
    }
}

TEST(DownloadChecks, ServerModeAnswersThroughTheLog) {
    struct Case {
        const char* name;
        bool logFile;
        int port;
        int result;
        std::vector<std::string> log;
    };
    const std::string older = DwlString(61205);
    // With the log on, the question is written there and counts as answered yes. With it off,
    // nobody can see the question and the result is 0.
    const Case cases[] = {
        {"log on, panel 1", true, 1, 1, {"Index01 " + older}},
        {"log on, ISDN", true, 0, 1, {"MSN 0301234 " + older}},
        {"log off", false, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DwlSwitches app;
        app.m_bServerMode = true;
        app.m_bLogFile = c.logFile;
        FakeOperator op;
        CDownloadChecks checks(app, op);
        // Index and MSN are set in each case, so the port alone decides the tag: 0 takes the MSN,
        // 1 takes the index.
        checks.m_nPort = c.port;
        checks.m_byIndex = 1;
        checks.m_strMsn = "0301234";
        // Older firmware and another database version: the database is never asked about.
        EXPECT_EQ(checks.CheckSoftwareVersions(Firmware(0, "", 0, "V1.00", {9, 9, 9, 9}), Phone(0, 0, "V2.00")),
                  c.result);
        EXPECT_TRUE(op.boxes.empty());
        EXPECT_EQ(op.log, c.log);
    }
}

TEST(DownloadChecks, MessageTextAndIdTags) {
    DwlSwitches app;
    app.m_bServerMode = true;
    app.m_bLogFile = true;
    FakeOperator op;
    CDownloadChecks checks(app, op);
    checks.m_byIndex = 0x0C;
    EXPECT_EQ(checks.MessageById(61213, MB_ICONINFORMATION), IDYES);
    EXPECT_EQ(checks.MessageText("Text", MB_ICONHAND), IDYES);
    // The index is written as two hex digits. MessageById puts it right after the word Index,
    // MessageText leaves a blank between them; the exact lines are compared, so the difference has
    // to stay.
    EXPECT_EQ(op.log, (std::vector<std::string>{"Index0C Der Download war erfolgreich.", "Index 0C Text"}));

    DwlSwitches normal;
    FakeOperator op2;
    // IDOK differs from the fixed IDYES of server mode, which proves that the operator's own
    // answer is passed on.
    op2.answer = IDOK;
    CDownloadChecks boxes(normal, op2);
    EXPECT_EQ(boxes.MessageText("Text", MB_ICONHAND), IDOK);
    EXPECT_EQ(op2.boxes, std::vector<std::string>{"Text"});
}

TEST(DownloadChecks, LoadSpecificFirmware) {
    plat::testing::TempSession dir;
    // The firmware path is relative, so the test moves the working directory into its own folder
    // and keeps the old one to go back to.
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.root());
    const CVersionInfo phone = Phone(0x10, 0, "V2.00");
    // Type 0x10 and edition 0 give the folders 10 and 00 as two hex digits each; the file name
    // joins the names of the type and the edition.
    EXPECT_EQ(CDownloadChecks::SpecificFirmwarePath(phone), "10/00/KV600Zarnu.hex");

    DwlSwitches app;
    app.m_bServerMode = true;
    FakeOperator op;
    CDownloadChecks checks(app, op);
    auto data = std::make_unique<dwl::CData>();
    // The plain pointer shows whether the object was exchanged: a missing file leaves the same one
    // in place, and a successful load puts in another.
    dwl::CData* before = data.get();
    EXPECT_EQ(checks.LoadSpecificFirmware(phone, data), 0);  // logged whatever the log switch says
    EXPECT_EQ(op.log, std::vector<std::string>{"File not found: 10/00/KV600Zarnu.hex"});
    EXPECT_EQ(data.get(), before);

    std::filesystem::create_directories("10/00");
    {
        // The inner block closes the file, so its content is on disk before the load reads it.
        std::ofstream f("10/00/KV600Zarnu.hex", std::ios::binary);
        f << "garbage";
    }
    EXPECT_EQ(checks.LoadSpecificFirmware(phone, data), 0);
    ASSERT_EQ(op.log.size(), 2u);
    // Finding the text at position 0 means that the line starts with it. The reader's own message
    // follows and is not compared.
    EXPECT_EQ(op.log[1].rfind("File not loaded: 10/00/KV600Zarnu.hex ", 0), 0u);
    {
        std::ofstream f("10/00/KV600Zarnu.hex", std::ios::binary | std::ios::trunc);
        f << HexOf(0x10, "", 0, "V3.00", {0, 0, 0, 1});
    }
    EXPECT_EQ(checks.LoadSpecificFirmware(phone, data), 1);
    ASSERT_TRUE(data);
    EXPECT_NE(data.get(), before);
    EXPECT_EQ(data->m_VersionInfo.PhoneType, 0x10);
    // Still two lines: a load without dropped records logs nothing.
    EXPECT_EQ(op.log.size(), 2u);

    // Records outside the bank are dropped; in server mode that is a log line.
    {
        std::string hex = HexOf(0x10, "", 0, "V3.00", {0, 0, 0, 1});
        // Four bytes from 7FFE run to 8001, past the end of the bank at 7FFF. The record's
        // checksum is right (the bytes add up to 18B, and 100 - 8B = 75), so its address is the
        // only thing wrong with it.
        hex.insert(hex.rfind(":00000001FF"),
                   ":047FFE0001020304"
                   "75\n");
        std::ofstream f("10/00/KV600Zarnu.hex", std::ios::binary | std::ios::trunc);
        f << hex;
    }
    EXPECT_EQ(checks.LoadSpecificFirmware(phone, data), 1);
    ASSERT_EQ(op.log.size(), 3u);
    EXPECT_EQ(op.log[2], std::string("File loaded: 10/00/KV600Zarnu.hex Daten ausserhalb des gültigen "
                                     "Adressraumes!!! Daten werden verworfen... (1)"));
    // Leave the temporary folder before dir is destroyed at the end of the test.
    std::filesystem::current_path(old);
}
