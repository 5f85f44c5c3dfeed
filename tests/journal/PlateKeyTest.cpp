// How plates are folded into the key they are found by.

#include "journal/JournalEvent.h"

#include <gtest/gtest.h>

namespace {

struct PlateKeyCase
{
    const char* plate;
    const char* key;
};

TEST(PlateKeyTest, FoldsLookAlikesCaseAndSeparators)
{
    const PlateKeyCase cases[] = {
        {"А123ВС77", "A123BC77"},    // Cyrillic look-alikes become Latin
        {"A123BC77", "A123BC77"},    // Latin stays
        {"а 123-вс 77", "A123BC77"}, // small letters, spaces and separators
        {"a123bc77", "A123BC77"},    // small Latin
        {"ЕКМНОРТУХ", "EKMHOPTYX"},  // the other look-alikes
        {"ж123ДЛ", "Ж123ДЛ"},        // other Cyrillic letters kept, in capitals
        {"ёЁ", "ЁЁ"},
        {" (АВ)/12.3_4:5 ", "AB12345"}, // every other sign left out
        {"-- ..", ""},
        {"", ""},
    };
    for (const PlateKeyCase& c : cases) {
        EXPECT_EQ(journal::PlateKey(QString::fromUtf8(c.plate)), QString::fromUtf8(c.key)) << c.plate;
    }
}

} // namespace
