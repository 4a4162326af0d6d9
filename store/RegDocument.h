#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>

// One stored value: its name, its type code and its raw data bytes.
struct RegValue {
    QString name; // "" is the key's default value
    std::uint32_t type = 0;
    QByteArray data;
};

// One key: its path below the root ("" is the root itself) and its values in
// the order they were written.
struct RegKey {
    QString path;
    QList<RegValue> values;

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
    // skipped, names whose bytes are not UTF-8 are read as well as they can
    // be; both are counted as damage, and the rest is used.
    static RegDocument parse(QByteArrayView text);
    // The canonical text form; parse(serialize()) gives the same document.
    QByteArray serialize() const;

    // Number of damaged lines parse() met.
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
    QList<RegKey> m_keys;
    int m_damaged = 0;
};

// Text from UTF-8 bytes, a leading U+FEFF included: QString::fromUtf8 takes
// it for a byte-order mark and drops it, which would rename a name or change a
// value that starts with one each time it is read.
QString textFromUtf8(QByteArrayView bytes);

// A key path the store accepts: "" for the root, or "\"-separated names that
// are not empty and hold no control characters.
bool isValidKeyPath(const QString& path);
