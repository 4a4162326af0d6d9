#include "store/RegDocument.h"

#include <QHash>
#include <QStringDecoder>
#include <utility>

namespace {

// Characters that never appear raw inside a quoted text of the file.
bool needsHexEscape(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const char kHex[] = "0123456789abcdef";

bool needsEscape(unsigned char c) {
    return c == '\\' || c == '"' || needsHexEscape(c);
}

void appendQuoted(QByteArray& out, QByteArrayView bytes) {
    out += '"';
    qsizetype run = 0; // start of the bytes not yet copied
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (!needsEscape(c))
            continue;
        out.append(bytes.sliced(run, i - run));
        run = i + 1;
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case 0:
            out += "\\0";
            break;
        default:
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    out.append(bytes.sliced(run));
    out += '"';
}

// Reads a quoted text whose opening quote is at line[pos]; on success `pos`
// is just past the closing quote.
bool readQuoted(QByteArrayView line, qsizetype& pos, QByteArray& out) {
    if (pos >= line.size() || line[pos] != '"')
        return false;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        // Copy the plain run up to the next quote or backslash in one go.
        qsizetype end = i;
        while (end < line.size() && line[end] != '"' && line[end] != '\\')
            ++end;
        out.append(line.sliced(i, end - i));
        if (end == line.size())
            return false; // no closing quote
        i = end;
        if (line[i] == '"') {
            pos = i + 1;
            return true;
        }
        if (++i >= line.size())
            return false;
        switch (line[i]) {
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case '0':
            out += '\0';
            break;
        case 'x': {
            if (i + 2 >= line.size())
                return false;
            const int hi = hexDigit(line[i + 1]), lo = hexDigit(line[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out += static_cast<char>(hi << 4 | lo);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return false; // no closing quote
}

void skipBlanks(QByteArrayView line, qsizetype& pos) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
}

// Up to eight hexadecimal digits, nothing else.
bool readHexNumber(QByteArrayView digits, std::uint32_t& value) {
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    value = 0;
    for (const char c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return true;
}

// Comma-separated bytes of one or two hexadecimal digits each.
bool readHexBytes(QByteArrayView list, QByteArray& out) {
    list = list.trimmed();
    if (list.isEmpty())
        return true;
    qsizetype start = 0;
    while (true) {
        qsizetype comma = list.indexOf(',', start);
        const qsizetype end = comma < 0 ? list.size() : comma;
        const QByteArrayView item = list.sliced(start, end - start).trimmed();
        std::uint32_t byte = 0;
        if (item.size() > 2 || !readHexNumber(item, byte))
            return false;
        out += static_cast<char>(byte);
        if (comma < 0)
            return true;
        start = comma + 1;
    }
}

// The data after "=": a quoted text, dword:, hex: or hex(type):.
bool readData(QByteArrayView data, RegValue& value) {
    data = data.trimmed();
    if (data.startsWith('"')) {
        qsizetype pos = 0;
        value.type = RegDocument::kString;
        return readQuoted(data, pos, value.data) && pos == data.size();
    }
    if (data.startsWith("dword:")) {
        std::uint32_t n = 0;
        if (!readHexNumber(data.sliced(6).trimmed(), n))
            return false;
        value.type = RegDocument::kNumber;
        for (int i = 0; i < 4; ++i)
            value.data += static_cast<char>(n >> (8 * i) & 0xff);
        return true;
    }
    if (data.startsWith("hex:")) {
        value.type = RegDocument::kBinary;
        return readHexBytes(data.sliced(4), value.data);
    }
    if (data.startsWith("hex(")) {
        const qsizetype close = data.indexOf("):");
        if (close < 0 || !readHexNumber(data.sliced(4, close - 4), value.type))
            return false;
        return readHexBytes(data.sliced(close + 2), value.data);
    }
    return false;
}

void appendHexBytes(QByteArray& out, QByteArrayView bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i)
            out += ',';
        const auto c = static_cast<unsigned char>(bytes[i]);
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
    }
}

// True when the bytes are UTF-8 that survives a trip through QString.
bool isCleanUtf8(QByteArrayView bytes) {
    return textFromUtf8(bytes).toUtf8() == bytes;
}

void appendValue(QByteArray& out, const RegValue& v) {
    if (v.name.isEmpty())
        out += '@';
    else
        appendQuoted(out, v.name.toUtf8());
    out += '=';
    if (v.type == RegDocument::kString && isCleanUtf8(v.data)) {
        appendQuoted(out, v.data);
    } else if (v.type == RegDocument::kNumber && v.data.size() == 4) {
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
            n = n << 8 | static_cast<unsigned char>(v.data[i]);
        out += "dword:";
        out += QByteArray::number(n, 16).rightJustified(8, '0');
    } else {
        if (v.type == RegDocument::kBinary) {
            out += "hex:";
        } else {
            out += "hex(";
            out += QByteArray::number(v.type, 16);
            out += "):";
        }
        appendHexBytes(out, v.data);
    }
    out += '\n';
}

// A line of a value, with its name; false for any other line.
bool readValueLine(QByteArrayView line, QByteArray& name, RegValue& value) {
    qsizetype at = 0;
    if (line.startsWith('@'))
        at = 1;
    else if (!readQuoted(line, at, name))
        return false;
    skipBlanks(line, at);
    if (at >= line.size() || line[at] != '=')
        return false;
    return readData(line.sliced(at + 1), value);
}

// The lines of `block` without those that are a value named `name`.
QByteArray withoutValueLines(const QByteArray& block, const QString& name) {
    if (block.isEmpty())
        return block;
    QByteArray out;
    qsizetype pos = 0;
    while (pos < block.size()) {
        const qsizetype end = block.indexOf('\n', pos);
        const qsizetype next = end < 0 ? block.size() : end + 1;
        const QByteArrayView line = QByteArrayView(block).sliced(pos, next - pos);
        QByteArray lineName;
        RegValue value;
        const bool named = readValueLine(line.trimmed(), lineName, value) &&
                           textFromUtf8(line.trimmed().startsWith('@') ? QByteArray() : lineName)
                                   .compare(name, Qt::CaseInsensitive) == 0;
        if (!named)
            out.append(line);
        pos = next;
    }
    return out;
}

QString folded(const QString& s) {
    return s.toCaseFolded();
}

bool isBelow(const QString& path, const QString& ancestor) {
    if (ancestor.isEmpty())
        return !path.isEmpty();
    return path.size() > ancestor.size() && path[ancestor.size()] == u'\\' &&
           QStringView(path).first(ancestor.size()).compare(ancestor, Qt::CaseInsensitive) == 0;
}

} // namespace

QString textFromUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder(bytes);
}

QString stringValueText(QByteArrayView data) {
    if (!data.isEmpty() && data.back() == '\0')
        data.chop(1);
    return textFromUtf8(data);
}

bool isValidKeyPath(const QString& path) {
    if (path.isEmpty())
        return true;
    qsizetype componentLength = 0;
    for (const QChar c : path) {
        if (c == u'\\') {
            if (componentLength == 0)
                return false;
            componentLength = 0;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return false;
        } else {
            ++componentLength;
        }
    }
    return componentLength > 0;
}

RegValue* RegKey::findValue(const QString& name) {
    for (RegValue& v : values) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    }
    return nullptr;
}

const RegValue* RegKey::findValue(const QString& name) const {
    return const_cast<RegKey*>(this)->findValue(name);
}

void RegKey::setValue(const QString& name, std::uint32_t type, const QByteArray& data) {
    if (RegValue* v = findValue(name)) {
        if (v->type == type && v->data == data)
            return; // unchanged: written back as it was read
        v->type = type;
        v->data = data;
        v->lines.clear();
    } else {
        values.append(RegValue{name, type, data, {}, {}});
    }
}

bool RegKey::removeValue(const QString& name) {
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values[i].name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The lines before it stay where they were; earlier lines of the
        // same name that it overrode go with it, or they would come back.
        const QByteArray before = values.takeAt(i).before;
        QByteArray& next = i < values.size() ? values[i].before : tail;
        next.prepend(before);
        for (RegValue& v : values)
            v.before = withoutValueLines(v.before, name);
        tail = withoutValueLines(tail, name);
        return true;
    }
    return false;
}

RegDocument RegDocument::parse(QByteArrayView text) {
    RegDocument doc;
    // Lookups by folded name keep a large file linear to read.
    QHash<QString, qsizetype> keyIndex;
    QHash<std::pair<qsizetype, QString>, qsizetype> valueIndex;
    qsizetype current = -1;
    // The key whose section is being read: a damaged header does not end it,
    // and a key named again starts another section of the first key.
    qsizetype section = -1;
    // Lines read since the last value or header that are not values.
    QByteArray pending;
    // They belong after the values of the section's key (or before any key),
    // so that a key's second section travels whole with its values and a
    // rewrite of the rewrite gives the same text.
    auto flushPending = [&] {
        (section < 0 ? doc.m_prologue : doc.m_keys[section].tail) += pending;
        pending.clear();
    };

    if (text.startsWith("\xEF\xBB\xBF")) {
        doc.m_prologue = text.first(3).toByteArray();
        text = text.sliced(3);
    }
    qsizetype pos = 0;
    QByteArrayView raw; // the last line read, with its line end
    auto nextLine = [&]() {
        const qsizetype end = text.indexOf('\n', pos);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        raw = text.sliced(pos, next - pos);
        pos = next;
        return (end < 0 ? raw : raw.chopped(1)).trimmed();
    };

    while (pos < text.size()) {
        const QByteArrayView line = nextLine();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line == "REGEDIT4" ||
            line.startsWith("Windows Registry Editor Version")) {
            pending += raw;
            continue;
        }

        if (line.startsWith('[')) {
            // The path runs to the last "]", so names holding "]" read back.
            current = -1;
            const bool closed = line.size() >= 2 && line.endsWith(']');
            const QString path = closed ? textFromUtf8(line.sliced(1, line.size() - 2)) : QString();
            if (!closed || !isValidKeyPath(path)) {
                ++doc.m_damaged;
                pending += raw;
                continue;
            }
            const QString key = folded(path);
            current = keyIndex.value(key, -1);
            flushPending();
            if (current >= 0) {
                // A key named again: its header and what follows join the
                // key's first section, after what was read there so far.
                section = current;
                pending = std::exchange(doc.m_keys[current].tail, QByteArray()) + raw.toByteArray();
                continue;
            }
            current = section = doc.m_keys.size();
            keyIndex.insert(key, current);
            doc.m_keys.append(RegKey{path, {}, raw.toByteArray(), {}});
            continue;
        }

        RegValue value;
        qsizetype at = 0;
        QByteArray name;
        bool ok = current >= 0;
        if (ok && line.startsWith('@'))
            at = 1;
        else
            ok = ok && readQuoted(line, at, name);
        skipBlanks(line, at);
        ok = ok && at < line.size() && line[at] == '=';
        value.lines = raw.toByteArray();
        QByteArray data = ok ? line.sliced(at + 1).toByteArray() : QByteArray();
        // Long byte lists may go on over lines ending in "\", but never
        // over a section header: a header is never part of a byte list.
        if (ok && data.trimmed().startsWith("hex")) {
            while (data.endsWith('\\') && pos < text.size()) {
                const qsizetype lineStart = pos;
                const QByteArrayView next = nextLine();
                if (next.startsWith('[')) {
                    pos = lineStart;
                    break;
                }
                data.chop(1);
                data += next;
                value.lines += raw;
            }
        }
        if (!ok || !readData(data, value)) {
            // Kept as it stands, not understood.
            ++doc.m_damaged;
            pending += value.lines;
            continue;
        }
        value.name = textFromUtf8(name);
        value.before = std::exchange(pending, QByteArray());
        RegKey& key = doc.m_keys[current];
        const auto slot = std::make_pair(current, folded(value.name));
        const qsizetype existing = valueIndex.value(slot, -1);
        if (existing >= 0) {
            // The later value counts. The earlier one's lines stay where they
            // were, ahead of what followed it.
            const RegValue earlier = key.values.takeAt(existing);
            value.name = earlier.name; // the name keeps the case it was first written with
            const QByteArray lines = earlier.before + earlier.lines;
            if (existing < key.values.size())
                key.values[existing].before.prepend(lines);
            else
                value.before.prepend(lines);
            for (qsizetype i = existing; i < key.values.size(); ++i)
                valueIndex.insert(std::make_pair(current, folded(key.values[i].name)), i);
        }
        valueIndex.insert(slot, key.values.size());
        key.values.append(std::move(value));
    }
    flushPending();
    return doc;
}

namespace {

// A last line read without its line end gets one when something follows it.
void endLine(QByteArray& out) {
    if (!out.isEmpty() && !out.endsWith('\n'))
        out += '\n';
}

// Adds lines as they were read.
void appendLines(QByteArray& out, const QByteArray& lines) {
    if (lines.isEmpty())
        return;
    endLine(out);
    out += lines;
}

} // namespace

QByteArray RegDocument::serialize() const {
    QByteArray out = m_prologue;
    for (qsizetype k = 0; k < m_keys.size(); ++k) {
        const RegKey& key = m_keys[k];
        if (!key.header.isEmpty()) {
            appendLines(out, key.header);
        } else {
            endLine(out);
            if (k)
                out += '\n';
            out += '[';
            out += key.path.toUtf8();
            out += "]\n";
        }
        for (const RegValue& v : key.values) {
            appendLines(out, v.before);
            if (!v.lines.isEmpty()) {
                appendLines(out, v.lines);
            } else {
                endLine(out);
                appendValue(out, v);
            }
        }
        appendLines(out, key.tail);
    }
    return out;
}

QByteArray RegDocument::valueLine(const RegValue& value) {
    QByteArray out;
    appendValue(out, value);
    out.chop(1);
    return out;
}

RegKey* RegDocument::findKey(const QString& path) {
    for (RegKey& k : m_keys) {
        if (k.path.compare(path, Qt::CaseInsensitive) == 0)
            return &k;
    }
    return nullptr;
}

const RegKey* RegDocument::findKey(const QString& path) const {
    return const_cast<RegDocument*>(this)->findKey(path);
}

bool RegDocument::hasSubkeys(const QString& path) const {
    for (const RegKey& k : m_keys) {
        if (isBelow(k.path, path))
            return true;
    }
    return false;
}

bool RegDocument::keyExists(const QString& path) const {
    return path.isEmpty() || findKey(path) || hasSubkeys(path);
}

RegKey& RegDocument::createKey(const QString& path) {
    if (RegKey* k = findKey(path))
        return *k;
    // Every key above is created first, as a section of its own.
    qsizetype end = path.indexOf(u'\\');
    while (end >= 0) {
        const QString above = path.left(end);
        if (!findKey(above))
            m_keys.append(RegKey{above, {}, {}, {}});
        end = path.indexOf(u'\\', end + 1);
    }
    if (RegKey* k = findKey(path))
        return *k;
    m_keys.append(RegKey{path, {}, {}, {}});
    return m_keys.last();
}

bool RegDocument::removeKey(const QString& path) {
    if (path.isEmpty() || !keyExists(path) || hasSubkeys(path))
        return false;
    const qsizetype slash = path.lastIndexOf(u'\\');
    if (slash > 0)
        createKey(path.left(slash)); // the parent outlives its last subkey
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i].path.compare(path, Qt::CaseInsensitive) == 0) {
            m_keys.removeAt(i);
            return true;
        }
    }
    return false;
}
