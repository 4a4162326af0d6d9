/*
 * Checks RegDocument from two sides: the keys and values found after parse, and the bytes that
 * serialize gives back. Tests parse a short text or build a document with createKey and setValue,
 * then look values up, write the document out and often parse the result again. Lines read and
 * left alone are expected back unchanged, while values that were set come out in one fixed form.
 * Lines that cannot be read show up in damagedLines and must not disturb their neighbours. Each
 * test makes its own documents, so the order of the slots does not matter.
 */
#include "store/RegDocument.h"

#include <QtTest>

namespace {

// Gives a marker text when the key or the value is absent, so that a missing value differs from
// one stored with empty data. Either lookup may yield null, hence the two checks.
QByteArray valueData(const RegDocument& doc, const QString& key, const QString& name) {
    const RegKey* k = doc.findKey(key);
    const RegValue* v = k ? k->findValue(name) : nullptr;
    return v ? v->data : QByteArray("<missing>");
}

} // namespace

class TestRegDocument : public QObject {
    Q_OBJECT
private slots:
    void readsTheStoreFormat() {
        const QByteArray text = "[Software\\Kelboro\\Tavrin\\Settings]\n"
                                "\"Time Delay\"=\"1\"\n"
                                "\"Sites\"=\"3/abc4/de/f\"\n"
                                "\"Counter\"=dword:0000002a\n"
                                "@=\"default\"\n";
        const RegDocument doc = RegDocument::parse(text);
        QCOMPARE(doc.damagedLines(), 0);
        const RegKey* key = doc.findKey("Software\\Kelboro\\Tavrin\\Settings");
        // QVERIFY leaves the test when the key is null, so the lines below may follow the pointer.
        QVERIFY(key);
        QCOMPARE(key->values.size(), 4);
        QCOMPARE(key->findValue("Sites")->type, RegDocument::kString);
        QCOMPARE(key->findValue("Sites")->data, QByteArray("3/abc4/de/f"));
        QCOMPARE(key->findValue("Counter")->type, RegDocument::kNumber);
        // A number is held as four bytes, lowest first: 0x0000002a becomes 2a 00 00 00. The length
        // is passed because the zeros would otherwise end the literal after one byte.
        QCOMPARE(key->findValue("Counter")->data, QByteArray("\x2a\0\0\0", 4));
        // The line that starts with a bare @ is the value whose name is empty.
        QCOMPARE(key->findValue("")->data, QByteArray("default"));
        QCOMPARE(doc.serialize(), text);
    }

    // Every name and every string survives writing and reading back, and the
    // written form reads back to the very same text.
    void awkwardTextRoundTrips_data() {
        QTest::addColumn<QString>("keyPath");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("quotes and backslashes") << "A"
                                                << "\"q\\" << QByteArray("say \"hi\" \\ \\\\");
        QTest::newRow("line breaks and tabs") << "A"
                                              << "n\nr\rt\t" << QByteArray("1\n2\r\n3\t");
        QTest::newRow("control bytes") << "A"
                                       << "c\x01" << QByteArray("\x01\x1f\x7f", 3);
        // The explicit length keeps the NUL bytes; without it the data would be just "a".
        QTest::newRow("NUL inside and at the end") << "A"
                                                   << "z" << QByteArray("a\0b\0", 4);
        // These are plain characters that look like escapes. Unless each backslash is escaped on
        // writing, \x41 would be read back as "A".
        QTest::newRow("escape look-alikes") << "A"
                                            << "\\n"
                                            << QByteArray("\\x41 \\0 \\\"");
        QTest::newRow("non-ASCII")
            << QString::fromUtf8("Schlüssel\\日本") << QString::fromUtf8("Größe")
            << QString::fromUtf8("€ ✓").toUtf8();
        // Closing brackets and equals signs inside the names mean that the reader cannot simply
        // stop at the first one it meets.
        QTest::newRow("brackets and equals in names") << "a]b\\[c]=d"
                                                      << "x]=\"y\"=" << QByteArray("]=[");
        QTest::newRow("spaces at the ends") << " lead\\trail "
                                            << " v " << QByteArray("  ");
        // A value really named "@" must not turn into the unnamed value, which is written as a
        // bare @.
        QTest::newRow("at sign name") << "A"
                                      << "@" << QByteArray("@");
        QTest::newRow("comment look-alike") << ";k\\#k"
                                            << ";v" << QByteArray("; not a comment");
        // The empty path is the root, which can hold values of its own, here an unnamed one with
        // no data.
        QTest::newRow("empty") << ""
                               << "" << QByteArray();
        QTest::newRow("long") << "A"
                              << "Sites" << QByteArray(20000, 'w');
        // A leading U+FEFF is a character of the name, not a byte-order mark.
        QTest::newRow("names of byte-order marks")
            << QString(2, QChar(0xFEFF)) + u'\\' + QChar(0xFEFF) << QString(2, QChar(0xFEFF))
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF");
    }
    void awkwardTextRoundTrips() {
        QFETCH(QString, keyPath);
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        RegDocument doc;
        doc.createKey(keyPath).setValue(name, RegDocument::kString, data);
        const QByteArray text = doc.serialize();
        const RegDocument back = RegDocument::parse(text);
        QCOMPARE(back.damagedLines(), 0);
        QCOMPARE(valueData(back, keyPath, name), data);
        // Lookup ignores case, so finding the value does not prove its spelling; the name is
        // compared separately. The comparison above has already shown that both pointers are set.
        QCOMPARE(back.findKey(keyPath)->findValue(name)->name, name);
        QCOMPARE(back.serialize(), text);
    }

    // Values of other types keep their type code and bytes.
    void typedValues_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        // What a document with no earlier text writes for this type and data; it may differ from
        // the line that was read.
        QTest::addColumn<QByteArray>("canonical");
        QTest::newRow("binary") << QByteArray("\"v\"=hex:01,ff,0a") << 3u
                                << QByteArray("\x01\xff\x0a") << QByteArray("\"v\"=hex:01,ff,0a");
        QTest::newRow("empty binary")
            << QByteArray("\"v\"=hex:") << 3u << QByteArray() << QByteArray("\"v\"=hex:");
        QTest::newRow("expandable string")
            << QByteArray("\"v\"=hex(2):41,00") << 2u << QByteArray("A\0", 2)
            << QByteArray("\"v\"=hex(2):41,00");
        // The code in brackets is hexadecimal and may use all 32 bits. Upper-case digits are
        // accepted, and lower-case ones are written.
        QTest::newRow("large type code")
            << QByteArray("\"v\"=hex(FFFF0001):00") << 0xFFFF0001u << QByteArray(1, '\0')
            << QByteArray("\"v\"=hex(ffff0001):00");
        // Bytes of type 1 that are valid UTF-8 are written as quoted text. The final 00 is part of
        // the data and appears as \0 instead of being dropped.
        QTest::newRow("string as bytes") << QByteArray("\"v\"=hex(1):61,62,00") << 1u
                                         << QByteArray("ab\0", 3) << QByteArray("\"v\"=\"ab\\0\"");
        // The bytes ff fe are not UTF-8 and could not be read back from quoted text, so the value
        // stays a byte list with its type code.
        QTest::newRow("string not UTF-8")
            << QByteArray("\"v\"=hex(1):ff,fe") << 1u << QByteArray("\xff\xfe")
            << QByteArray("\"v\"=hex(1):ff,fe");
        // Fewer than eight digits are accepted, but eight are written: 2A becomes 0000002a.
        QTest::newRow("short number")
            << QByteArray("\"v\"=dword:2A") << 4u << QByteArray("\x2a\0\0\0", 4)
            << QByteArray("\"v\"=dword:0000002a");
        QTest::newRow("largest number")
            << QByteArray("\"v\"=dword:ffffffff") << 4u << QByteArray("\xff\xff\xff\xff")
            << QByteArray("\"v\"=dword:ffffffff");
        // A backslash at the end of a line carries the byte list on to the next one; written
        // afresh, the four bytes share one line.
        QTest::newRow("continued lines")
            << QByteArray("\"v\"=hex:01,02,\\\n  03,04") << 3u << QByteArray("\x01\x02\x03\x04")
            << QByteArray("\"v\"=hex:01,02,03,04");
        QTest::newRow("spaces around") << QByteArray("  \"v\" = \"x\"  ") << 1u << QByteArray("x")
                                       << QByteArray("\"v\"=\"x\"");
    }
    void typedValues() {
        QFETCH(QByteArray, line);
        const RegDocument doc = RegDocument::parse("[K]\n" + line + "\n");
        QCOMPARE(doc.damagedLines(), 0);
        const RegValue* v = doc.findKey("K")->findValue("v");
        QVERIFY(v);
        QFETCH(uint, type);
        QCOMPARE(uint(v->type), type);
        QFETCH(QByteArray, data);
        QCOMPARE(v->data, data);
        // Read back as it was written; written afresh in the store's own form.
        QCOMPARE(doc.serialize(), "[K]\n" + line + "\n");
        // This document has never read any text, so serialize has no original line to repeat and
        // must produce the fixed form.
        RegDocument fresh;
        fresh.createKey("K").setValue("v", type, data);
        QFETCH(QByteArray, canonical);
        QCOMPARE(fresh.serialize(), "[K]\n" + canonical + "\n");
    }

    // What cannot be understood is skipped and counted; the rest is used.
    void damageIsSkipped_data() {
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("junk line") << QByteArray("this is not a line of ours");
        QTest::newRow("unterminated string") << QByteArray("\"v\"=\"abc");
        QTest::newRow("unterminated name") << QByteArray("\"v=\"abc\"");
        QTest::newRow("unknown escape") << QByteArray("\"v\"=\"a\\qb\"");
        QTest::newRow("short hex escape") << QByteArray("\"v\"=\"\\x4\"");
        QTest::newRow("text after string") << QByteArray("\"v\"=\"a\" b");
        QTest::newRow("missing equals") << QByteArray("\"v\" \"a\"");
        // Nine digits are more than a 32-bit number can hold.
        QTest::newRow("bad number") << QByteArray("\"v\"=dword:123456789");
        QTest::newRow("bad byte") << QByteArray("\"v\"=hex:01,1ff");
        QTest::newRow("bad type code") << QByteArray("\"v\"=hex(zz):01");
        // In registry files this form deletes a value; here it is damage.
        QTest::newRow("deletion mark") << QByteArray("\"v\"=-");
        // Two backslashes in a row leave an empty name between "a" and "b".
        QTest::newRow("empty key name") << QByteArray("[a\\\\b]");
        QTest::newRow("unclosed section") << QByteArray("[abc");
        // The length has to be given because the first byte is NUL.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff[\x01\"=\x80", 7);
    }
    void damageIsSkipped() {
        QFETCH(QByteArray, bad);
        // The header is repeated after the bad line, so "after" has a section to belong to even
        // when the bad line is itself a broken header.
        const QByteArray text = "[Good]\n\"before\"=\"1\"\n" + bad + "\n[Good]\n\"after\"=\"2\"\n";
        const RegDocument doc = RegDocument::parse(text);
        QVERIFY(doc.damagedLines() > 0);
        QCOMPARE(valueData(doc, "Good", "before"), QByteArray("1"));
        QCOMPARE(valueData(doc, "Good", "after"), QByteArray("2"));
    }

    // What the program does not change is written back byte for byte: lines
    // it cannot read, names that are not UTF-8, a person's layout; a changed
    // or added value is written in the store's own form, and a removed one
    // takes the earlier lines of its name that it overrode with it.
    void untouchedBytesAreWrittenBack_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("changed");
        const QByteArray head = "[Software\\Kelboro\\Tavrin\\Settings]\n";
        // The literal is split after \xe9 because the following "ed" would be taken as more hex
        // digits. The name is unreadable, so its line must stay in place and not be mistaken for
        // "Speed".
        QTest::newRow("name not UTF-8") << head + "\"Sp\xe9"
                                                  "ed\"=\"1\"\n\"Speed\"=\"3\"\n"
                                        << head + "\"Sp\xe9"
                                                  "ed\"=\"1\"\n\"Speed\"=\"4\"\n";
        QTest::newRow("key not UTF-8")
            << "[Mine\\\xff]\n\"a\"=\"1\"\n\n" + head + "\"Speed\"=\"3\"\n"
            << "[Mine\\\xff]\n\"a\"=\"1\"\n\n" + head + "\"Speed\"=\"4\"\n";
        // The inner quote makes this line unreadable, yet it has to come back unchanged when its
        // neighbour is set.
        QTest::newRow("raw quote in a value of ours")
            << head + "\"Pointer Token\"=\"ab\"cd\"\n\"Speed\"=\"3\"\n"
            << head + "\"Pointer Token\"=\"ab\"cd\"\n\"Speed\"=\"4\"\n";
        // Only the changed line loses its indent, its spaces and its carriage return. The other
        // lines keep theirs, and the last one still has no line end.
        QTest::newRow("layout, comments, line ends, no last line end")
            << "\xEF\xBB\xBFREGEDIT4\r\n; mine\r\n" + head +
                   "  \"Speed\" = \"3\"\r\n\"Other\" = dword:2A\r\n\n[Mine]\r\n\"x\"=hex:01,\\\r\n "
                   "02"
            << "\xEF\xBB\xBFREGEDIT4\r\n; mine\r\n" + head +
                   "\"Speed\"=\"4\"\n\"Other\" = dword:2A\r\n\n[Mine]\r\n\"x\"=hex:01,\\\r\n 02";
        // A new value goes right after the key's last value, so the closing comment stays at the
        // end.
        QTest::newRow("added value") << head + "\"Time Delay\"=\"1\"\n; end\n"
                                     << head + "\"Time Delay\"=\"1\"\n\"Speed\"=\"4\"\n; end\n";
        // Setting the value rewrites the line that was in force, the last one, and leaves the
        // earlier "2" where it is. Removing the value has to take both lines.
        QTest::newRow("earlier line of the same name")
            << head + "\"Speed\"=\"2\"\n; note\n\"Speed\"=\"3\"\n"
            << head + "\"Speed\"=\"2\"\n; note\n\"Speed\"=\"4\"\n";
    }
    void untouchedBytesAreWrittenBack() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, changed);
        const QString key = "Software\\Kelboro\\Tavrin\\Settings";
        RegDocument doc = RegDocument::parse(text);
        QCOMPARE(doc.serialize(), text);
        doc.createKey(key).setValue("Speed", RegDocument::kString, "4");
        QCOMPARE(doc.serialize(), changed);
        const RegDocument back = RegDocument::parse(changed);
        QCOMPARE(valueData(back, key, "Speed"), QByteArray("4"));
        QCOMPARE(back.serialize(), changed);
        // Removed, it does not come back from an earlier line.
        doc.findKey(key)->removeValue("Speed");
        // The written text is parsed again because the document in memory would not show a
        // leftover line: in the last row, a surviving "2" would bring the value back.
        QCOMPARE(valueData(RegDocument::parse(doc.serialize()), key, "Speed"),
                 QByteArray("<missing>"));
    }

    void valueBeforeAnySectionIsDamage() {
        const RegDocument doc = RegDocument::parse("\"v\"=\"1\"\n[K]\n");
        QCOMPARE(doc.damagedLines(), 1);
        // The stray value is dropped and not given to the section that follows it.
        QVERIFY(doc.findKey("K")->values.isEmpty());
    }

    void commentsHeadersAndLineEndsAreNotDamage() {
        // A leading byte-order mark, the header line, comments with either sign, blank lines and
        // CRLF ends are all read without adding to the count.
        const RegDocument doc =
            RegDocument::parse("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                               "; a note\r\n# another\r\n\r\n[K]\r\n\"v\"=\"x\"\r\n");
        QCOMPARE(doc.damagedLines(), 0);
        QCOMPARE(valueData(doc, "K", "v"), QByteArray("x"));
    }

    void namesIgnoreCaseAndKeepIt() {
        const RegDocument doc = RegDocument::parse(
            "[Soft\\Key]\n\"Time Delay\"=\"1\"\n[SOFT\\KEY]\n\"time delay\"=\"2\"\n");
        // Headers that differ only in case name one key, and the spelling read first is kept for
        // both key and value. Only the data is replaced, so "Time Delay" ends up with "2".
        QCOMPARE(doc.keys().size(), 1);
        const RegKey* key = doc.findKey("soft\\key");
        QVERIFY(key);
        QCOMPARE(key->path, QString("Soft\\Key"));
        QCOMPARE(key->values.size(), 1);
        QCOMPARE(key->values[0].name, QString("Time Delay"));
        QCOMPARE(key->values[0].data, QByteArray("2")); // the later line wins
    }

    // A file that names a key in several sections is written with each later
    // section's lines after what was read of the key before it, in the order
    // read, so writing what was written gives the same text: the file does not
    // change again at each close, and no value is lost or takes another's
    // place. A byte list never runs on over a header, wherever that lands.
    void keyNamedAgainSettlesOnFirstRewrite_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("values"); // key/name=data, in key order
        // The section [a] comes back after two headers for [B]; its value still belongs to the
        // first key, and the empty sections add none.
        QTest::newRow("header named again next")
            << QByteArray("[a]\n[B]\n[B]\n[a]\n\"x\"=\"2\"\njunk\n02\n") << QStringList{"a/x=2"};
        // "h" is missing from the expected values because its list continues into "junk", which is
        // not a byte.
        QTest::newRow("damage between sections")
            << QByteArray("[A]\n\"y\"=\"1\"\n[A]\"X\"=\"3\"\n[a]\n\"X\"=\"3\"\n"
                          "\"h\"=hex:01,\\\njunk\n")
            << QStringList{"A/y=1", "A/X=3"};
        // On writing, the second [A] section moves up before [B], so its trailing backslash would
        // then stand right above that header. If the list ran on, [B] would be swallowed and "w"
        // would land in A.
        QTest::newRow("byte list at the end of a moved section")
            << QByteArray("[A]\n\"v\"=\"1\"\n[B]\n\"w\"=\"2\"\n[A]\n\"h\"=hex:01,\\")
            << QStringList{"A/v=1", "B/w=2"}; // the cut-off list is damage
        // The value keeps the name "x" from the first section and takes the data 3 from the
        // second.
        QTest::newRow("later value overrides across sections")
            << QByteArray("[A]\n\"x\"=\"1\"\n; after one\n[B]\n\"y\"=\"2\"\n[a]\n\"X\"=\"3\"\n"
                          "; after three\n")
            << QStringList{"A/x=3", "B/y=2"};
    }
    void keyNamedAgainSettlesOnFirstRewrite() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, values);
        const RegDocument read = RegDocument::parse(text);
        const QByteArray once = read.serialize();
        const RegDocument again = RegDocument::parse(once);
        // The first rewrite may differ from the text read, but writing again must change nothing.
        QCOMPARE(again.serialize(), once);
        // An equal count shows that moving the lines neither hides damage nor creates more of it.
        QCOMPARE(again.damagedLines(), read.damagedLines());
        // Both documents are listed, so a value that was lost, or that changed its key during the
        // rewrite, shows up here.
        for (const RegDocument* doc : {&read, &again}) {
            QStringList found;
            for (const RegKey& key : doc->keys())
                for (const RegValue& value : key.values)
                    found << key.path + u'/' + value.name + u'=' + QString::fromLatin1(value.data);
            QCOMPARE(found, values);
        }
    }

    void keysExistAboveTheirSubkeys() {
        // Only the deepest key has a header; those above it exist because its path runs through
        // them.
        RegDocument doc = RegDocument::parse("[A\\B\\C]\n");
        QVERIFY(doc.keyExists(""));
        QVERIFY(doc.keyExists("a"));
        QVERIFY(doc.keyExists("A\\b"));
        QVERIFY(doc.keyExists("A\\B\\C"));
        QVERIFY(!doc.keyExists("A\\B\\C\\D"));
        // A trailing separator is not ignored: the path would end in an empty name, so no such key
        // exists.
        QVERIFY(!doc.keyExists("A\\B\\"));
        QVERIFY(!doc.keyExists("AB"));
        QVERIFY(doc.hasSubkeys("A"));
        QVERIFY(!doc.hasSubkeys("A\\B\\C"));
    }

    void createKeyMakesEveryKeyAbove() {
        RegDocument doc;
        doc.createKey("Software\\Kelboro\\Tavrin\\Settings");
        // Each key on the way gets its own section, parents first, with a blank line between
        // sections.
        QCOMPARE(doc.serialize(), QByteArray("[Software]\n\n[Software\\Kelboro]\n\n"
                                             "[Software\\Kelboro\\Tavrin]\n\n"
                                             "[Software\\Kelboro\\Tavrin\\Settings]\n"));
        // Creating a key that exists, even in another case, finds it again and adds nothing.
        doc.createKey("SOFTWARE\\kelboro");
        QCOMPARE(doc.keys().size(), 4);
    }

    void removeKeyKeepsParentAndRefusesSubkeys() {
        RegDocument doc = RegDocument::parse("[A\\B\\C]\n\"v\"=\"1\"\n");
        // A key can go only once nothing is below it, so a branch has to be removed from its
        // deepest key upwards.
        QVERIFY(!doc.removeKey("A\\B")); // has a subkey
        QVERIFY(!doc.removeKey("X"));    // missing
        QVERIFY(!doc.removeKey(""));     // the root
        QVERIFY(doc.removeKey("a\\b\\c"));
        QVERIFY(!doc.keyExists("A\\B\\C"));
        // The text had no header for A\B; it existed only through its subkey. Removing that subkey
        // must not make the parent vanish, and the same holds for A after the next removal.
        QVERIFY(doc.keyExists("A\\B"));
        QVERIFY(doc.removeKey("A\\B"));
        QVERIFY(doc.keyExists("A"));
    }

    void validKeyPaths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");
        // The empty path is valid and means the root, although an empty name inside a longer path
        // is not.
        QTest::newRow("root") << "" << true;
        QTest::newRow("plain") << "Software\\Kelboro" << true;
        // Brackets, equals signs and quotes are allowed in key names; the round-trip rows above
        // show that brackets and equals signs survive writing.
        QTest::newRow("odd but printable") << "a]b=c\\\"d\"" << true;
        // This row and the next two each contain an empty name: before the first separator, after
        // the last one, or between two.
        QTest::newRow("leading separator") << "\\a" << false;
        QTest::newRow("trailing separator") << "a\\" << false;
        QTest::newRow("double separator") << "a\\\\b" << false;
        QTest::newRow("line break") << "a\nb" << false;
        // The NUL is appended as a QChar because a literal would end at it and leave the valid
        // path "a".
        QTest::newRow("NUL") << QString("a") + QChar(0) << false;
    }
    void validKeyPaths() {
        QFETCH(QString, path);
        QFETCH(bool, valid);
        QCOMPARE(isValidKeyPath(path), valid);
    }
};

// No application object exists while these slots run, so they must stay free of anything that
// needs an event loop.
QTEST_APPLESS_MAIN(TestRegDocument)
#include "test_reg_document.moc"
