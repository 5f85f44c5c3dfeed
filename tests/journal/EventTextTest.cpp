// What a stored event text says to a reader: a server's text of tagged
// fields by its text field, any other text as it stands.

#include "journal/JournalEvent.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TextCase
{
    const char* stored;
    bool tagged;
    const char* readable;
};

TEST(EventTextTest, TaggedTextsReadByTheirTextField)
{
    const std::vector<TextCase> cases = {
        {"<W>1</W><C>0</C><S>door opened</S>", true, "door opened"},
        {"<W>7</W><C>12</C><T>16.12.2026 10:00:00</T><S>Дверь склада открыта</S>", true, "Дверь склада открыта"},
        {"<S>ворота</S><W>3</W>", true, "ворота"},
        {"<W>1</W><S><b>x</b> & y</S>", true, "<b>x</b> & y"},
        // Tagged, but nothing to read: the whole text, as it came.
        {"<W>5</W><C>2</C>", true, "<W>5</W><C>2</C>"},
        {"<W>5</W><S> </S>", true, "<W>5</W><S> </S>"},
        // Not tagged: a tag never closed, tags of other names, plain texts.
        {"<W>4097<C>x<S>A1", false, "<W>4097<C>x<S>A1"},
        {"<b>жирный</b> текст", false, "<b>жирный</b> текст"},
        {"Тревога детектора движения", false, "Тревога детектора движения"},
        {"", false, ""},
    };
    for (const TextCase& c : cases) {
        const QString stored = QString::fromUtf8(c.stored);
        EXPECT_EQ(journal::IsTaggedText(stored), c.tagged) << c.stored;
        EXPECT_EQ(journal::ReadableText(stored), QString::fromUtf8(c.readable)) << c.stored;
    }
}

} // namespace
