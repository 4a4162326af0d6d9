/*
 * Runs CCommon's text helpers against tables of rows: a slot ending in _data fills the table, and
 * the slot of the same name runs once per row. Split, GetInt and GetString cut what they return
 * off the text passed in, so their tests compare the returned piece and what is left. Errors
 * arrive as exceptions, which errorOf turns into an enum value that a row can state. Lists are
 * stored as records of a decimal count, a slash and that many characters: PutString appends one,
 * GetString takes one off the front. The slots share no state.
 */
#include "store/CCommon.h"

#include <QtTest>

namespace {

// None stands for a call that returned normally, so one column can hold both expected success and
// expected failure.
enum class Error { None, Overflow, TypeMismatch, InvalidArgument };

// Runs `op` and tells which of the helpers' errors it raised.
template <typename Op> Error errorOf(Op&& op) {
    // Only these three types are mapped; an exception of another type leaves errorOf and is not
    // turned into a value.
    try {
        op();
    } catch (const OverflowError&) {
        return Error::Overflow;
    } catch (const TypeMismatchError&) {
        return Error::TypeMismatch;
    } catch (const InvalidArgumentError&) {
        return Error::InvalidArgument;
    }
    return Error::None;
}

} // namespace

// Lets addColumn<Error> and QFETCH carry the enum. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace and after the enum.
Q_DECLARE_METATYPE(Error)

class TestCCommon : public QObject {
    Q_OBJECT
private slots:
    // Split returns what follows the last separator and leaves what precedes it, so repeated calls
    // take items from the end: "1,2,3" gives "3" and leaves "1,2", which would next give "2".
    void split_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("splitChar");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("rest");
        QTest::newRow("resolution") << "640,480"
                                    << ","
                                    << "480"
                                    << "640";
        QTest::newRow("last of several") << "1,2,3"
                                         << ","
                                         << "3"
                                         << "1,2";
        // A found separator is cut off even when nothing follows it. The empty result looks the
        // same as "not found"; only the shortened address tells them apart.
        QTest::newRow("trailing comma") << "abc,"
                                        << ","
                                        << ""
                                        << "abc";
        QTest::newRow("leading comma") << ",abc"
                                       << ","
                                       << "abc"
                                       << "";
        // Without a separator the text stays whole and the result is empty, so a loop that calls
        // Split until the address is empty would not end on such text.
        QTest::newRow("not found") << "640"
                                   << ","
                                   << ""
                                   << "640";
        QTest::newRow("empty address") << ""
                                       << ","
                                       << ""
                                       << "";
        // An empty separator matches just before the last character, so each call takes one
        // character: "abc" gives "c" and leaves "ab".
        QTest::newRow("empty separator") << "abc"
                                         << ""
                                         << "c"
                                         << "ab";
        QTest::newRow("empty separator, one char") << "a"
                                                   << ""
                                                   << "a"
                                                   << "";
        QTest::newRow("empty separator, empty address") << ""
                                                        << ""
                                                        << ""
                                                        << "";
        // The whole separator goes, not just one character of it: "a::b::c" loses three
        // characters, "::" and "c".
        QTest::newRow("separator of two") << "a::b::c"
                                          << "::"
                                          << "c"
                                          << "a::b";
        QTest::newRow("case matters") << "aXb"
                                      << "x"
                                      << ""
                                      << "aXb";
    }
    void split() {
        QFETCH(QString, address);
        QFETCH(QString, splitChar);
        QFETCH(QString, result);
        // Split shortens this local copy of the row's address, so the remainder can be compared
        // only after the call.
        QCOMPARE(CCommon().Split(address, splitChar), result);
        QFETCH(QString, rest);
        QCOMPARE(address, rest);
    }

    void fileNameHelpers_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("GetName windows path") << "GetName"
                                              << "C:\\dir\\file.txt"
                                              << "file.txt";
        QTest::newRow("GetName unix path") << "GetName"
                                           << "a/b/c"
                                           << "c";
        // A separator in the first position does not count as one, so "/file" comes back whole,
        // while a separator at the end, as in "dir/", gives an empty name.
        QTest::newRow("GetName separator first") << "GetName"
                                                 << "/file"
                                                 << "/file";
        QTest::newRow("GetName separator last") << "GetName"
                                                << "dir/"
                                                << "";
        QTest::newRow("GetName no separator") << "GetName"
                                              << "file"
                                              << "file";
        QTest::newRow("GetName empty") << "GetName"
                                       << ""
                                       << "";
        QTest::newRow("GetExt last point") << "GetExt"
                                           << "a.b.c"
                                           << "c";
        QTest::newRow("GetExt trailing point") << "GetExt"
                                               << "file."
                                               << "";
        QTest::newRow("GetExt no point") << "GetExt"
                                         << "file"
                                         << "";
        // RemoveExt cuts at the first point but GetExt reads from the last, so the two do not add
        // up to the full name: "a.b.c" gives "a." and "c", and "b" is in neither.
        QTest::newRow("RemoveExt first point") << "RemoveExt"
                                               << "a.b.c"
                                               << "a.";
        // The result ends in a point even when the name had none. RemovePoint takes one point off
        // the end, so applying it to "name." gives "name" again.
        QTest::newRow("RemoveExt no point") << "RemoveExt"
                                            << "name"
                                            << "name.";
        QTest::newRow("RemoveExt empty") << "RemoveExt"
                                         << ""
                                         << ".";
        QTest::newRow("RemovePoint one of two") << "RemovePoint"
                                                << "name.."
                                                << "name.";
        QTest::newRow("RemovePoint none") << "RemovePoint"
                                          << "name"
                                          << "name";
        QTest::newRow("RemovePoint empty") << "RemovePoint"
                                           << ""
                                           << "";
    }
    void fileNameHelpers() {
        QFETCH(QString, op);
        QFETCH(QString, address);
        CCommon c;
        // An op other than the first three runs RemovePoint, so a row for a further helper needs
        // its own branch here.
        const QString got = op == "GetName"     ? c.GetName(address)
                            : op == "GetExt"    ? c.GetExt(address)
                            : op == "RemoveExt" ? c.RemoveExt(address)
                                                : c.RemovePoint(address);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    void correctColor_data() {
        // The column is 64 bits wide so that 0x80000005 and 0xFFFFFFFF can be written as they are;
        // the test narrows them to the signed 32-bit argument, where they become negative.
        QTest::addColumn<qint64>("color");
        QTest::addColumn<QString>("expected");
        QTest::newRow("red") << qint64(0xFF) << "FF0000";
        QTest::newRow("black") << qint64(0) << "000000";
        // The lowest byte comes first in the text: 0x00112233 gives 33, then 22, then 11.
        QTest::newRow("rgb order") << qint64(0x00112233) << "332211";
        // The rows fit a cut of the hex text, padded to six digits, into its last two digits, then
        // the third and fourth, then the first two. For 1234567 that is 67, 34, 12, and the 5 is
        // dropped; for 80000005 it is 05, 00, 80.
        QTest::newRow("seven digits") << qint64(0x1234567) << "673412";
        QTest::newRow("system colour") << qint64(0x80000005) << "050080";
        QTest::newRow("minus one") << qint64(0xFFFFFFFF) << "FFFFFF";
    }
    void correctColor() {
        QFETCH(qint64, color);
        QFETCH(QString, expected);
        QCOMPARE(CCommon().CorrectColor(static_cast<std::int32_t>(color)), expected);
    }

    void putInt_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("negative") << -5 << "x-5/";
        QTest::newRow("zero") << 0 << "x0/";
        QTest::newRow("largest") << 32767 << "x32767/";
        QTest::newRow("smallest") << -32768 << "x-32768/";
    }
    void putInt() {
        // The text starts non-empty to show that PutInt appends the number and its slash instead
        // of replacing what is there.
        QString dest = "x";
        QFETCH(int, number);
        CCommon().PutInt(static_cast<std::int16_t>(number), dest);
        QFETCH(QString, expected);
        QCOMPARE(dest, expected);
    }

    // GetInt reads "ordinary decimal": an optional sign and ASCII digits only.
    void getInt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<Error>("error");
        QTest::newRow("negative") << "-5/x" << -5 << "x" << Error::None;
        QTest::newRow("plus sign") << "+5/" << 5 << "" << Error::None;
        QTest::newRow("leading zeros") << "007/a/b" << 7 << "a/b" << Error::None;
        QTest::newRow("largest") << "32767/" << 32767 << "" << Error::None;
        QTest::newRow("smallest") << "-32768/" << -32768 << "" << Error::None;
        // Text without a slash counts as 0 and is dropped whole, without an error.
        QTest::newRow("no slash") << "abc" << 0 << "" << Error::None;
        QTest::newRow("empty") << "" << 0 << "" << Error::None;
        QTest::newRow("empty count") << "/abc" << 0 << "abc" << Error::TypeMismatch;
        // The text up to and including the first slash is gone even when the count is refused:
        // "5x/r" raises TypeMismatch and leaves "r".
        QTest::newRow("trailing letter") << "5x/r" << 0 << "r" << Error::TypeMismatch;
        QTest::newRow("leading space") << " 5/r" << 0 << "r" << Error::TypeMismatch;
        QTest::newRow("trailing space") << "5 /r" << 0 << "r" << Error::TypeMismatch;
        QTest::newRow("sign only") << "-/r" << 0 << "r" << Error::TypeMismatch;
        QTest::newRow("two signs") << "+-5/" << 0 << "" << Error::TypeMismatch;
        QTest::newRow("hexadecimal") << "&H10/" << 0 << "" << Error::TypeMismatch;
        QTest::newRow("fraction") << "5.0/" << 0 << "" << Error::TypeMismatch;
        QTest::newRow("non-ASCII digit")
            << QString::fromUtf8("\u0661/") << 0 << "" << Error::TypeMismatch;
        // The count is a signed 16-bit number, so 32767 and -32768 are the last values that pass.
        QTest::newRow("just too large") << "32768/z" << 0 << "z" << Error::Overflow;
        QTest::newRow("just too small") << "-32769/z" << 0 << "z" << Error::Overflow;
        QTest::newRow("huge") << "99999999999999999999999/z" << 0 << "z" << Error::Overflow;
        // The form is judged before the size: the digits alone would overflow, but the letter
        // makes this a TypeMismatch.
        QTest::newRow("huge with letter") << "99999999999x/z" << 0 << "z" << Error::TypeMismatch;
    }
    void getInt() {
        QFETCH(QString, text);
        QFETCH(Error, error);
        std::int16_t got = 0;
        QCOMPARE(errorOf([&] { got = CCommon().GetInt(text); }), error);
        QFETCH(int, expected);
        // An exception skips the assignment to got, so the value means something only when there
        // was no error. The remainder is compared in both cases, because the count is consumed
        // either way.
        if (error == Error::None)
            QCOMPARE(int(got), expected);
        QFETCH(QString, rest);
        QCOMPARE(text, rest);
    }

    void getString_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<Error>("error");
        QTest::newRow("empty item") << "0/"
                                    << ""
                                    << "" << Error::None;
        // The count 3 takes "abc" and leaves "4/de/f" as the start of the next record. That
        // record, in the row below, shows that the count and not a slash ends an item.
        QTest::newRow("first of two") << "3/abc4/de/f"
                                      << "abc"
                                      << "4/de/f" << Error::None;
        QTest::newRow("item with slash") << "4/de/f"
                                         << "de/f"
                                         << "" << Error::None;
        QTest::newRow("no slash") << "abc"
                                  << ""
                                  << "" << Error::None;
        // On a bad count only the count and its slash are consumed. Here 5 characters are asked
        // for and 2 are there, so "ab" stays in the text.
        QTest::newRow("count too large") << "5/ab"
                                         << ""
                                         << "ab" << Error::InvalidArgument;
        QTest::newRow("negative count") << "-1/ab"
                                        << ""
                                        << "ab" << Error::InvalidArgument;
        QTest::newRow("count not a number") << "x/abc"
                                            << ""
                                            << "abc" << Error::TypeMismatch;
        QTest::newRow("count overflows") << "40000/abc"
                                         << ""
                                         << "abc" << Error::Overflow;
    }
    void getString() {
        QFETCH(QString, text);
        QFETCH(Error, error);
        QString got;
        QCOMPARE(errorOf([&] { got = CCommon().GetString(text); }), error);
        QFETCH(QString, expected);
        // When GetString throws, got keeps its initial empty value, so the error rows expect an
        // empty item and need no separate branch.
        QCOMPARE(got, expected);
        QFETCH(QString, rest);
        QCOMPARE(text, rest);
    }

    // Any list written record by record comes back whole and in order.
    void listRoundTrip_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("stored"); // checked when not null
        QTest::newRow("empty list") << QStringList{} << "";
        QTest::newRow("one empty item") << QStringList{""} << "0/";
        QTest::newRow("slash inside") << QStringList{"ab", "c/d"} << "2/ab3/c/d";
        // The records are 2/12, 3/3/4, 1//, 2/0/, 0/ and 1/7, written with nothing between them.
        // Only reading from the front, count by count, splits them correctly.
        QTest::newRow("digits and slashes")
            << QStringList{"12", "3/4", "/", "0/", "", "7"} << "2/123/3/41//2/0/0/1/7";
        QTest::newRow("duplicates") << QStringList{"a", "a", "a"} << "1/a1/a1/a";
        QTest::newRow("non-ASCII")
            << QStringList{QString::fromUtf8("Grüße"), "\"\\\n"} << QString();
        // "32750/" and the item: the longest text GetString takes.
        QTest::newRow("long item") << QStringList{QString(32750, u'x')} << QString();
        // The joined text has to stay within the 32757 characters GetString accepts. A record here
        // is at most 43 characters long, count included, so 400 of them come to 17200 at most.
        QStringList sites;
        for (int i = 0; i < 400; ++i)
            sites
                << QString("https://www.example%1.org/path/%2?q=%3").arg(i).arg(i * 7).arg(i % 10);
        QTest::newRow("several thousand characters") << sites << QString();
    }
    void listRoundTrip() {
        QFETCH(QStringList, items);
        QFETCH(QString, stored);
        CCommon c;
        QString text;
        for (const QString& item : items)
            c.PutString(item, text);
        if (!stored.isNull())
            QCOMPARE(text, stored);
        QStringList back;
        // The loop ends because each call shortens the text: even an empty item takes off its two
        // characters "0/".
        while (!text.isEmpty())
            back << c.GetString(text);
        QCOMPARE(back, items);
    }

    // Lengths and positions are 16-bit: longer texts overflow, and the text
    // passed in is left as it was.
    void lengthLimits_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("overflows");
        for (const char* op : {"RemoveExt", "GetName", "GetExt", "Split", "PutString"}) {
            QTest::addRow("%s 32767", op) << op << 32767 << false;
            QTest::addRow("%s 32768", op) << op << 32768 << true;
        }
        // These two stop ten characters earlier than the helpers above, at 32757 instead of 32767,
        // and the limit applies to the whole text, not just to the item read.
        for (const char* op : {"GetInt", "GetString"}) {
            QTest::addRow("%s 32757", op) << op << 32757 << false;
            QTest::addRow("%s 32758", op) << op << 32758 << true;
        }
        QTest::newRow("RemovePoint unlimited") << "RemovePoint" << 100000 << false;
    }
    void lengthLimits() {
        QFETCH(QString, op);
        QFETCH(int, length);
        QFETCH(bool, overflows);
        // "0/" then points: GetInt/GetString take the count, the rest has no separator.
        QString text = "0/" + QString(length - 2, u'.');
        const QString original = text;
        CCommon c;
        QString dest;
        // The returned pieces are dropped; this test looks only at the error and at what happened
        // to text and dest.
        const Error error = errorOf([&] {
            if (op == "RemoveExt")
                c.RemoveExt(text);
            else if (op == "GetName")
                c.GetName(text);
            else if (op == "GetExt")
                c.GetExt(text);
            else if (op == "Split")
                c.Split(text, ",");
            else if (op == "PutString")
                c.PutString(text, dest);
            else if (op == "GetInt")
                c.GetInt(text);
            else if (op == "GetString")
                c.GetString(text);
            else
                c.RemovePoint(text);
        });
        QCOMPARE(error, overflows ? Error::Overflow : Error::None);
        // Some helpers shorten the text when they succeed, so it is compared only after an
        // overflow. The length must therefore be checked before anything is cut, and PutString
        // must not leave half a record in dest.
        if (overflows) {
            QCOMPARE(text, original);
            QVERIFY(dest.isEmpty());
        }
    }
};

// The tests run without an application object, so a slot added here cannot rely on an event loop.
// The moc include below is needed because the Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(TestCCommon)
#include "test_ccommon.moc"
