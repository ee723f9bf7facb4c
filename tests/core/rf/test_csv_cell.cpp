/*
 * Checks escapeCsv against a table of fields and the cells expected back. A field holding a comma,
 * quote, CR or LF is quoted, with inner quotes doubled. A field starting with =, +, -, @, tab or
 * CR gains a leading apostrophe, inside the quotes when it is also quoted.
 */
#include <gtest/gtest.h>

#include "rf/csv_cell.h"

using namespace korvex;

TEST(CsvCell, TextCellsStayOneCellAndNeverReadAsFormulas) {
    const struct {
        const char* field;
        const char* cell;
    } cases[] = {
        {"dut.s2p", "dut.s2p"},
        {"", ""},
        {"a,b.s2p", "\"a,b.s2p\""},
        {"say \"hi\".s2p", "\"say \"\"hi\"\".s2p\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"=1+2", "'=1+2"},
        {"+cmd", "'+cmd"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"\r=x", "\"'\r=x\""},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"a=b", "a=b"},
        {"'quoted", "'quoted"},
    };
    for (const auto& c : cases) {
        // Puts the field in any failure message, so the failing row of the table can be
        // identified.
        SCOPED_TRACE(c.field);
        EXPECT_EQ(escapeCsv(c.field), c.cell);
    }
}
