// Named string lists: the collection stream byte for byte, the ini form, and
// streams that are damaged or end early.

#include "foundation/StringListCollection.h"

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Shifting an unsigned value gives the same bytes on any machine and works for negative input as
// well: -5 becomes FB FF FF FF.
QByteArray le32(qint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((static_cast<quint32>(v) >> (8 * i)) & 0xFF);
    return b;
}

// Takes ASCII only, because the high byte of each unit is written as zero: "a" becomes 61 00.
QByteArray utf16le(const char* ascii)
{
    QByteArray b;
    for (const char* p = ascii; *p; ++p)
        b += *p, b += '\0';
    return b;
}

// Saves into memory and returns the raw bytes. The ansi flag selects UTF-8 bytes instead of UTF-16
// text.
QByteArray saved(const TStringListCollection& c, bool ansi)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    c.SaveToStream(buffer, ansi);
    return buffer.data();
}

void load(TStringListCollection& c, const QByteArray& bytes, bool ansi)
{
    QBuffer buffer;
    // QBuffer ignores setData once it is open, so the bytes go in first.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    c.LoadFromStream(buffer, ansi);
}

QStringList lines(TStringListCollection& c, const char* name)
{
    tb::TStringList* list = nullptr;
    return c.TryGetListByName(QString::fromLatin1(name), list)
        ? list->ToStringList()
        : QStringList{QStringLiteral("<none>")};
}

TEST(StringListCollectionTest, GoldenStreamBytes)
{
    TStringListCollection c;
    // Names are trimmed and lowered when a list is created, so the stream below holds "orders".
    c.GetListByName(QStringLiteral(" Orders "))
        .AddArray({QStringLiteral("a"), QStringLiteral("b=1")});
    c.GetListByName(QStringLiteral("empty"));

    // Layout: the number of lists, then for each list the length and characters of its name and
    // the length and characters of its text. Lengths count UTF-16 units, not bytes: "orders" is
    // stored as 6 but takes 12 bytes. An empty list has length 0 and nothing after it. Lists are
    // written in the order they were added.
    const QByteArray unicode = le32(2) + le32(6) + utf16le("orders") + le32(8)
        + utf16le("a\r\nb=1\r\n") + le32(5) + utf16le("empty") + le32(0);
    EXPECT_EQ(saved(c, false).toHex(), unicode.toHex());

    c.GetListByName(QStringLiteral("empty")).Add(QStringLiteral("\u00e9"));
    // In this mode lengths count bytes: the accented letter takes two in UTF-8, and CRLF makes it
    // 4.
    const QByteArray ansi = le32(2) + le32(6) + "orders" + le32(8) + "a\r\nb=1\r\n" + le32(5)
        + "empty" + le32(4) + "\xC3\xA9\r\n";
    EXPECT_EQ(saved(c, true).toHex(), ansi.toHex());

    // The stream does not record its mode, so it must be loaded with the flag it was saved with.
    // NamesToString sorts, which is why "empty" comes first here though "orders" was stored first.
    for (const bool ansiMode : {false, true}) {
        TStringListCollection back;
        load(back, saved(c, ansiMode), ansiMode);
        EXPECT_EQ(back.NamesToString(), QStringLiteral("empty\r\norders"));
        EXPECT_EQ(lines(back, "orders"), (QStringList{QStringLiteral("a"), QStringLiteral("b=1")}));
        EXPECT_EQ(lines(back, "empty"), QStringList{QStringLiteral("\u00e9")});
    }
}

TEST(StringListCollectionTest, LoadingStreams)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* names;  // NamesToString after loading
    };
    const QByteArray a = le32(1) + utf16le("a") + le32(3) + utf16le("1\r\n");
    // Mixed line ends, LF and then CR, to show that loading splits on either.
    const QByteArray b = le32(1) + utf16le("b") + le32(4) + utf16le("2\n3\r");
    const QByteArray aAgain = le32(1) + utf16le("a") + le32(5) + utf16le("other");
    // A repeated record is still read to its end, or "b" after it would be misread. A count or
    // length larger than the data is cut to what is there: length 50 with two characters left
    // gives the name "bb" and no text. A negative count loads nothing, and a negative length
    // yields no name. Stored names are not lowered, unlike those passed to GetListByName.
    const Case cases[] = {
        {"repeated name is skipped", le32(3) + a + aAgain + b, "a\r\nb"},
        {"names kept as stored", le32(1) + le32(5) + utf16le("Mixed") + le32(0), "Mixed"},
        {"empty stream", QByteArray(), ""},
        {"count cut short", QByteArray("\x02\x00", 2), ""},
        {"negative count", le32(-5) + a, ""},
        {"stream ends before the count", le32(1000000000) + a, "a"},
        {"name cut short", le32(2) + a + le32(50) + utf16le("bb"), "a\r\nbb"},
        {"huge length", le32(1) + le32(0x7FFFFFFF) + utf16le("x"), "x"},
        {"negative length", le32(1) + le32(-3) + le32(0), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStringListCollection collection;
        // Loading replaces the old content, so this list must vanish even when the stream is
        // empty.
        collection.GetListByName(QStringLiteral("stale"));
        load(collection, c.bytes, false);
        EXPECT_EQ(collection.NamesToString(), QString::fromLatin1(c.names));
    }
    TStringListCollection collection;
    load(collection, le32(2) + a + b, false);
    EXPECT_EQ(lines(collection, "a"), QStringList{QStringLiteral("1")});
    EXPECT_EQ(lines(collection, "b"), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
}

TEST(StringListCollectionTest, ValidationDecidesWhatIsAdded)
{
    TStringListCollection source;
    source.GetListByName(QStringLiteral("keep")).Add(QStringLiteral("1"));
    source.GetListByName(QStringLiteral("drop")).Add(QStringLiteral("2"));
    QStringList offered;
    TStringListCollection target;
    // The handler runs for each list after its lines are read and before it joins the collection.
    // Returning false leaves the list out without stopping the load, as both lists are offered.
    target.SetOnValidateBeforeAdd(
        [&](TStringListCollection* sender, const QString& name, tb::TStringList& list) {
            EXPECT_EQ(sender, &target);
            // Text() ends each line with CRLF, so it is trimmed to get "keep:1".
            offered << name + QLatin1Char(':') + list.Text().trimmed();
            return name != QStringLiteral("drop");
        });
    load(target, saved(source, false), false);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("keep:1"), QStringLiteral("drop:2")}));
    EXPECT_EQ(target.NamesToString(), QStringLiteral("keep"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("c.ini"));
    source.SaveToIniFile(ini);
    offered.clear();
    // The same handler also filters lists that come from an ini file.
    target.LoadFromIniFile(ini);
    EXPECT_EQ(target.NamesToString(), QStringLiteral("keep"));
}

TEST(StringListCollectionTest, NamesAndLookUps)
{
    TStringListCollection c;
    tb::TStringList& orders = c.GetListByName(QStringLiteral("  Orders "));
    // Look-ups trim and ignore case, so another spelling must return the same object, not create a
    // second list.
    EXPECT_EQ(&c.GetListByName(QStringLiteral("orders")), &orders);
    EXPECT_EQ(c.NamesToString(), QStringLiteral("orders"));
    c.GetListByName(QStringLiteral("Zeta"));
    c.GetListByName(QStringLiteral("alpha"));
    tb::TStringList names;
    names.Add(QStringLiteral("kept"));
    // Names are appended in sorted order, and what the target list already held stays in front.
    c.NamesToList(names);
    EXPECT_EQ(names.ToStringList(),
        (QStringList{QStringLiteral("kept"), QStringLiteral("alpha"), QStringLiteral("orders"),
            QStringLiteral("zeta")}));
    EXPECT_TRUE(c.ListArePresent(QStringLiteral("ZETA ")));
    EXPECT_TRUE(c.DeleteListByName(QStringLiteral("Zeta")));
    EXPECT_FALSE(c.DeleteListByName(QStringLiteral("zeta")));
    EXPECT_EQ(c.GetCount(), 2);

    // From here on, a look-up of an unknown name throws instead of creating the list. The message
    // quotes the name as it was passed, leading blank included.
    c.SetRaiseErrorIfListNotExist(true);
    try {
        c.GetListByName(QStringLiteral(" Missing"));
        FAIL() << "no error";
    } catch (const tb::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("List \" Missing\" not found"));
    }
    // The failed look-up must not have added a list on its way out.
    EXPECT_EQ(c.GetCount(), 2);
    c.ClearCollection();
    EXPECT_EQ(c.GetCount(), 0);
    EXPECT_EQ(c.NamesToString(), QString());
}

TEST(StringListCollectionTest, IniForm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lists.ini"));
    {
        // Content from an earlier save. Saving must replace the whole file, or this section would
        // come back on the next load.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[stale]\r\nx=1\r\n");
    }
    TStringListCollection c;
    c.GetListByName(QStringLiteral("First"))
        .AddArray({QStringLiteral("plain line"), QStringLiteral(" Key = value "),
            QStringLiteral("caf\u00e9")});
    c.GetListByName(QStringLiteral("second"))
        .AddArray({QStringLiteral("another"), QStringLiteral("a=1"), QStringLiteral("A=2")});
    c.SaveToIniFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A line without "=" gets a key Item_N, and N runs on across sections, so the second one
    // starts at Item_3. Keys are trimmed and lowered, which makes "a=1" and "A=2" the same key;
    // the later value wins.
    EXPECT_EQ(f.readAll(),
        QByteArray("[first]\r\nItem_1=plain line\r\nkey=value\r\nItem_2=caf\xC3\xA9\r\n\r\n"
                   "[second]\r\nItem_3=another\r\na=2\r\n\r\n"));

    TStringListCollection back;
    back.LoadFromIniFile(path);
    EXPECT_EQ(back.NamesToString(), QStringLiteral("first\r\nsecond"));
    // Loading drops the Item_N keys and restores the bare lines. The trip is not lossless: blanks
    // around a key and its value, its upper case and repeated keys are gone.
    EXPECT_EQ(lines(back, "first"),
        (QStringList{QStringLiteral("plain line"), QStringLiteral("key=value"),
            QStringLiteral("caf\u00e9")}));
    EXPECT_EQ(
        lines(back, "second"), (QStringList{QStringLiteral("another"), QStringLiteral("a=2")}));

    // A missing file raises no error but still empties the collection.
    back.LoadFromIniFile(dir.filePath(QStringLiteral("missing.ini")));
    EXPECT_EQ(back.GetCount(), 0);

    // Written by hand: blanks, comments, lines before the first section, a section met twice.
    const QString hand = dir.filePath(QStringLiteral("hand.ini"));
    QFile h(hand);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    // The line before the first section is ignored, and so is the comment. Section names are
    // trimmed and lowered, so "[mixed case]" continues the first section. ITEM_7 counts as a
    // generated key despite its upper case, and "q" without "=" is kept as a line.
    h.write("orphan=1\n; comment\n[ Mixed Case ]\n  ITEM_7 =  spaced  \nname = "
            "v\n\n[other]\nq\n[mixed case]\nmore=2\n");
    h.close();
    back.LoadFromIniFile(hand);
    EXPECT_EQ(back.NamesToString(), QStringLiteral("mixed case\r\nother"));
    EXPECT_EQ(lines(back, "mixed case"),
        (QStringList{
            QStringLiteral("spaced"), QStringLiteral("name=v"), QStringLiteral("more=2")}));
    EXPECT_EQ(lines(back, "other"), QStringList{QStringLiteral("q")});
}

TEST(StringListCollectionTest, StreamStrings)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    WriteUnicodeStr(QStringLiteral("\u20acx"), buffer);
    WriteAnsiStr(QStringLiteral("\u20acx"), buffer);
    WriteUnicodeStr(QString(), buffer);
    // The euro sign is one UTF-16 unit but three UTF-8 bytes, so the same text has length 2 in one
    // form and 4 in the other. The explicit size 4 keeps the final null byte, where a plain
    // literal would end early.
    EXPECT_EQ(buffer.data().toHex(),
        (le32(2) + QByteArray("\xAC\x20x\0", 4) + le32(4) + "\xE2\x82\xACx" + le32(0)).toHex());
    // Writing left the position at the end. The reads must then follow the order of the writes, as
    // nothing in the stream marks which form a string has.
    buffer.seek(0);
    EXPECT_EQ(ReadUnicodeStr(buffer), QStringLiteral("\u20acx"));
    EXPECT_EQ(ReadAnsiStr(buffer), QByteArray("\xE2\x82\xACx"));
    EXPECT_EQ(ReadUnicodeStr(buffer), QString());
    // Reading past the end gives the same empty result as a stored empty string, so the caller
    // cannot tell the two apart.
    EXPECT_EQ(ReadUnicodeStr(buffer), QString());  // past the end
    EXPECT_EQ(ReadAnsiStr(buffer), QByteArray());
}

}  // namespace

}  // namespace tb
