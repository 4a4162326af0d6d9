#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>

// One stored value: its name, its type code and its raw data bytes.
//
// A value read from a file keeps the lines it was read from, and the lines
// before it that are not values (comments, blank lines, lines that cannot be
// understood, earlier values of the same name), and is written back with
// exactly those bytes until it is changed: a file edited by hand, or holding
// bytes that are not UTF-8, keeps every byte of what the program leaves alone.
struct RegValue {
    QString name; // "" is the key's default value
    std::uint32_t type = 0;
    QByteArray data;
    QByteArray before; // lines before it, as read
    QByteArray lines;  // its own lines, as read; empty once it is changed
};

// One key: its path below the root ("" is the root itself) and its values in
// the order they were written. A key read from a file keeps its header line
// and the lines after its last value, as read.
struct RegKey {
    QString path;
    QList<RegValue> values;
    QByteArray header; // "[path]" line as read; empty for a new key
    QByteArray tail;   // lines after the last value, as read

    RegValue* findValue(const QString& name);
    const RegValue* findValue(const QString& name) const;
    void setValue(const QString& name, std::uint32_t type, const QByteArray& data);
    bool removeValue(const QString& name);
};

// The tree of keys held in one store file, with its text form. Key paths and
// value names compare without regard to case and keep the case written.
class RegDocument {
public:
    static constexpr std::uint32_t kString = 1;
    static constexpr std::uint32_t kBinary = 3;
    static constexpr std::uint32_t kNumber = 4;

    // Reads the text form. Never fails: lines that cannot be understood are
    // counted as damage and kept as they are, and the rest is used. Names
    // whose bytes are not UTF-8 are read as well as they can be.
    static RegDocument parse(QByteArrayView text);
    // The text form: what was read, byte for byte, with the values changed
    // since in the canonical form; parse(serialize()) gives the same
    // document. Only a file that names one key in several sections is
    // written otherwise: its values are gathered under the first.
    QByteArray serialize() const;

    // One value's line as serialize() writes it, without its line end.
    static QByteArray valueLine(const RegValue& value);

    // Number of lines parse() could not understand.
    int damagedLines() const { return m_damaged; }
    const QList<RegKey>& keys() const { return m_keys; }

    // A key exists when it has a section of its own or lies above one; the
    // root ("") always exists.
    bool keyExists(const QString& path) const;
    bool hasSubkeys(const QString& path) const;
    RegKey* findKey(const QString& path);
    const RegKey* findKey(const QString& path) const;
    // The key, created with every missing key above it.
    RegKey& createKey(const QString& path);
    // Removes an existing key that has no subkeys; its parent stays.
    bool removeKey(const QString& path);

private:
    QByteArray m_prologue; // lines before the first key, as read
    QList<RegKey> m_keys;
    int m_damaged = 0;
};

// Text from UTF-8 bytes, a leading U+FEFF included: QString::fromUtf8 takes
// it for a byte-order mark and drops it, which would rename a name or change a
// value that starts with one each time it is read.
QString textFromUtf8(QByteArrayView bytes);

// The text of a string value's data, as the store reads it back: one
// trailing NUL (other programs store strings with one) is dropped, and the
// rest is UTF-8.
QString stringValueText(QByteArrayView data);

// A key path the store accepts: "" for the root, or "\"-separated names that
// are not empty and hold no control characters.
bool isValidKeyPath(const QString& path);
