// The phone book as a user of the phone-book edition fills it: imported from a
// text file, sent to the simulated telephone over the real client library and
// link server, received back.
#include <gtest/gtest.h>

#include "CParse.h"
#include "DialNameImport.h"
#include "TransferSession.h"

using namespace tvx_transfer;

TEST(PbImportEndToEnd, ImportedBookTravelsToThePhoneAndBack) {
    TransferSession s("k600-150");
    ASSERT_TRUE(s.phone->up());

    CData_All doc;
    CParse parse = MakeImportParserFromBytes(
        "Name\tFirma\tNummer\r\n"
        "Zora Weiss\tPraxis\t030 123 456\r\n"
        "Miller, John\t\t*31#\r\n"
        "Anna Berg\tAmt\t0899876\r\n"
        "ohne Nummer\tx\r\n",
        false);
    SimpleImportOptions options;
    options.firstLine = 1;
    options.prefix = "0";
    ReplaceDialNames(doc, ImportSimple(parse, options));
    ASSERT_EQ(doc.m_AllDialName.GetCount(), 3u);

    ASSERT_EQ(s.dialog->Run(doc, TRANSFER_PB_TX), TRANS_END);
    CData_All stored;
    ASSERT_TRUE(s.phone->Holds(stored, s.File("stored.Zrn")));
    EXPECT_TRUE(stored.m_AllDialName.Lst() == doc.m_AllDialName.Lst());

    CData_All back;
    ASSERT_EQ(s.dialog->Run(back, TRANSFER_PB_RX), TRANS_END);
    ASSERT_EQ(back.m_AllDialName.GetCount(), 3u);
    EXPECT_TRUE(back.m_AllDialName.Lst() == doc.m_AllDialName.Lst());
    auto* first = static_cast<CData_DialName*>(back.m_AllDialName.Lst().Find(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name, "Anna Berg");
    EXPECT_EQ(first->MsnExt, "00899876");
}
