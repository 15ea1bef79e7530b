// Settings cells in PHP's serialize notation: texts made by php-cli read
// and written back byte for byte, true counts written for wrong headers,
// edited leaves read back by php's own unserialize(), and the texts the
// reader refuses.
#include "sqltools/SerializePHP.h"

#include "support/QStringPrinter.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <gtest/gtest.h>

namespace tb {

namespace {

// Runs php -r with the texts on stdin as a JSON array; the JSON it prints.
QJsonDocument RunPhpOfSerializeTest(const QString& ACode, const QStringList& AInput = {})
{
    // Each way php can fail throws, so a missing php-cli shows as an exception with its reason and
    // not as an empty result.
    QProcess php;
    php.start(QStringLiteral("php"), {QStringLiteral("-r"), ACode});
    if (!php.waitForStarted(10000))
        throw std::runtime_error("php (php-cli) cannot be started");
    // A JSON array carries quotes, line breaks and multibyte text to php unharmed. With no input
    // php is sent "[]", which a script is free to ignore.
    php.write(QJsonDocument(QJsonArray::fromStringList(AInput)).toJson(QJsonDocument::Compact));
    // php's stream_get_contents(STDIN) returns only at end of input; with the channel left open,
    // the script would hang until the 30 seconds below ran out.
    php.closeWriteChannel();
    if (!php.waitForFinished(30000) || php.exitCode() != 0)
        throw std::runtime_error("php failed: " + php.readAllStandardError().toStdString());
    // Output that is no JSON gives a null document whose array() is empty, so the callers check
    // the size before they use an element.
    return QJsonDocument::fromJson(php.readAllStandardOutput());
}

}  // namespace

TEST(SerializePHP, PhpTextsComeBackByteForByte)
{
    // The order matters: the lookups below take text 1 (the object) and text 3 (the numbers) by
    // index. php itself turns the key '7' into the integer 7, so that text holds integer, negative
    // and string keys side by side.
    const QJsonArray corpus = RunPhpOfSerializeTest(QStringLiteral(R"PHP(
        $o = new stdClass; $o->name = 'Müller'; $o->share = 0.1; $o->tags = ['a', 'b'];
        echo json_encode([
            serialize(['a' => 1, 'b' => [1, 2, ['x' => null]], 5 => true, 'f' => false]),
            serialize(['obj' => $o, 'after' => 'x']),
            serialize(['title' => 'Grüße €', 'jp' => '日本語', 'quote' => 'say "hi"; a:1:{']),
            serialize(['d1' => 0.1, 'd2' => 1.0E+25, 'd3' => -2.5, 'd4' => 1.0, 'i' => -42]),
            serialize([0 => 'zero', '7' => 'seven', 'k' => '', -3 => 'neg', 'nested' => []]),
            serialize([]),
        ]);)PHP"))
                                  .array();
    ASSERT_EQ(corpus.size(), 6);
    for (const auto& value : corpus) {
        const QString text = value.toString();
        SCOPED_TRACE(text.toStdString());
        TSerializePHP tree(text);
        ASSERT_NE(tree.Root(), nullptr);
        // Compared as UTF-8 because the lengths in the notation count bytes, so a length written
        // in characters would show here.
        EXPECT_EQ(tree.SerializeValue().toUtf8(), text.toUtf8());
    }
    // Lookups: by key through the whole tree (first in depth-first order),
    // members of an object like array elements, byte lengths of multibyte strings.
    TSerializePHP object(corpus.at(1).toString());
    TSArrayItem* obj = object.GetAbsoluteItem(QStringLiteral("obj"));
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->Value().IsObject());
    EXPECT_EQ(obj->Value().AsString(), u"stdClass");
    EXPECT_EQ(obj->ValueArray()->Item(QStringLiteral("name"))->Value().AsString(), u"Müller");
    // "share" is a member of obj and not of the root, yet it is found without naming obj.
    EXPECT_DOUBLE_EQ(object.GetAbsoluteItem(QStringLiteral("share"))->Value().AsDouble(), 0.1);
    // Containers count as well as leaves, the root does not: obj, name, share, tags, its two
    // elements and after make 7. The last valid index is therefore 6, and 7 gives nullptr.
    EXPECT_EQ(object.AbsoluteCount(), 7);
    EXPECT_EQ(object.GetAbsoluteItemIndex(7), nullptr);
    TSerializePHP numbers(corpus.at(3).toString());
    // A double read as a string keeps php's own notation, which is what lets an untouched number
    // be written back unchanged.
    EXPECT_EQ(numbers.GetAbsoluteItem(QStringLiteral("d2"))->Value().AsString(), u"1.0E+25");
    EXPECT_EQ(numbers.GetAbsoluteItem(QStringLiteral("i"))->Value().AsInteger(), -42);
}

TEST(SerializePHP, WritesTrueCountsAndEditedLeavesThatPhpReads)
{
    // The headers claim 5 and 9 pairs where 2 and 1 follow. The reader goes by the pairs up to the
    // closing brace, and the writer counts them anew at both levels.
    TSerializePHP wrongCounts(QStringLiteral("a:5:{i:0;s:1:\"x\";i:1;a:9:{s:1:\"k\";N;}}"));
    EXPECT_EQ(wrongCounts.SerializeValue(), u"a:2:{i:0;s:1:\"x\";i:1;a:1:{s:1:\"k\";N;}}");

    TSerializePHP tree(QStringLiteral("a:5:{s:5:\"title\";s:3:\"old\";s:3:\"qty\";i:1;"
                                      "s:5:\"price\";d:1.5;s:2:\"on\";b:0;s:4:\"note\";N;}"));
    // The new text has 12 characters but 14 bytes, since ü and ß take two each. It also holds
    // quotes, a semicolon and a brace, so php can find its end only by a correct byte length.
    tree.Root()
        ->Item(QStringLiteral("title"))
        ->Value()
        .SetAsString(QStringLiteral("Grüße \"x\"; }"));
    tree.Root()->Item(QStringLiteral("qty"))->Value().SetAsInteger(12);
    tree.Root()->Item(QStringLiteral("price"))->Value().SetAsDouble(24.5);
    tree.Root()->Item(QStringLiteral("on"))->Value().SetAsBoolean(true);
    TSValue& note = tree.Root()->Item(QStringLiteral("note"))->Value();
    // This leaf was read as N, which has no text, so it is made a string before the text is set.
    note.SetValueType(TSValueType::svtString);
    note.SetAsString(QStringLiteral("日本"));
    wrongCounts.Root()->ItemIndex(0)->Value().SetAsString(QStringLiteral("€"));

    // unserialize() returns false for a malformed text. The script turns that into 'REFUSED', a
    // string, so the toObject() and toArray() below come out empty and the comparisons fail.
    const QJsonArray read = RunPhpOfSerializeTest(
        QStringLiteral("$in = json_decode(stream_get_contents(STDIN), true);"
                       "echo json_encode(array_map(function ($s) { $v = unserialize($s);"
                       " return $v === false ? 'REFUSED' : $v; }, $in));"),
        {tree.SerializeValue(), wrongCounts.SerializeValue()})
                                .array();
    ASSERT_EQ(read.size(), 2);
    // String keys make json_encode() write an object, while the keys 0 and 1 of the second text
    // make a list, hence toArray() there.
    const QJsonObject first = read.at(0).toObject();
    EXPECT_EQ(first.value(QStringLiteral("title")).toString(), u"Grüße \"x\"; }");
    EXPECT_EQ(first.value(QStringLiteral("qty")).toInteger(), 12);
    EXPECT_DOUBLE_EQ(first.value(QStringLiteral("price")).toDouble(), 24.5);
    EXPECT_EQ(first.value(QStringLiteral("on")), QJsonValue(true));
    EXPECT_EQ(first.value(QStringLiteral("note")).toString(), u"日本");
    EXPECT_EQ(read.at(1).toArray().at(0).toString(), u"€");
}

TEST(SerializePHP, RefusesWhatItDoesNotRead)
{
    // A wrong count is accepted elsewhere, but one that is no number is refused here, as are a
    // string length that does not fit, a space between key and value, and anything after the
    // closing brace. The root must be an array or an object: s:3:"abc"; is well formed and still
    // refused.
    for (const char* text : {"x", "a:1:{", "s:5:\"abc\";", "s:3:\"abc\";", "a:1:{i:0; i:1;}",
             "a:1:{i:0;s:9:\"short\";}", "a:1:{i:0;i:1;}junk", "a:1:{a:0:{}i:1;}", "a:1:{i:0;r:1;}",
             "O:8:\"stdClass\":0:{}", "a:x:{}", "a:1:{i:0;i:1;"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(TSerializePHP tree(QString::fromUtf8(text)), ESerializeFormat);
    }
    // That "x" throws at all is settled by the loop above; this block looks only at the message.
    try {
        TSerializePHP tree(QStringLiteral("x"));
    } catch (const ESerializeFormat& e) {
        EXPECT_EQ(e.message(), u"Not supported format");
    }
    // An empty cell and a null both give no root, and both are written as "N;", so here the text
    // does not come back as it was read.
    for (const char* empty : {"", "N;", "  N; "}) {
        TSerializePHP tree(QString::fromUtf8(empty));
        EXPECT_EQ(tree.Root(), nullptr);
        EXPECT_EQ(tree.SerializeValue(), u"N;");
    }
    // Two items of one key: the first one is found.
    TSerializePHP twice(QStringLiteral("a:2:{i:0;a:1:{s:1:\"k\";i:1;}i:1;a:1:{s:1:\"k\";i:2;}}"));
    EXPECT_EQ(twice.GetAbsoluteItem(QStringLiteral("k"))->Value().AsInteger(), 1);
}

}  // namespace tb
