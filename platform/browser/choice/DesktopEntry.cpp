#include "platform/browser/choice/DesktopEntry.h"

#include <QFileInfo>
#include <vector>

namespace {

// One character of a value with its string escapes undone; `escaped` marks
// a space, tab or line break that was written as an escape.
struct ValueChar {
    QChar c;
    bool escaped = false;
};

std::vector<ValueChar> undoValueEscapes(const QString& value) {
    std::vector<ValueChar> out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out.push_back({c});
            continue;
        }
        switch (value.at(++i).unicode()) {
        case 's':
            out.push_back({u' ', true});
            break;
        case 'n':
            out.push_back({u'\n', true});
            break;
        case 't':
            out.push_back({u'\t', true});
            break;
        case 'r':
            out.push_back({u'\r', true});
            break;
        case '\\':
            out.push_back({u'\\'});
            break;
        default: // not an escape of the rules: kept as written
            out.push_back({c});
            out.push_back({value.at(i)});
        }
    }
    return out;
}

QString plainValue(const QString& value) {
    QString text;
    for (const ValueChar& v : undoValueEscapes(value))
        text += v.c;
    return text;
}

bool isFieldCode(const QString& word) {
    static const QString codes = QStringLiteral("fFuUdDnNickvm");
    return word.size() == 2 && word.at(0) == u'%' && codes.contains(word.at(1));
}

} // namespace

std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& file) {
    std::optional<DesktopEntry> entry;
    bool inGroup = false;
    bool seenExec = false;
    bool seenTryExec = false;
    bool seenHidden = false;
    for (const QByteArray& rawLine : file.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Only the first such group counts; a second one is ignored.
            inGroup = line == "[Desktop Entry]" && !entry;
            if (inGroup)
                entry.emplace();
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inGroup || equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QString value = QString::fromUtf8(line.mid(equals + 1).trimmed());
        // A key given twice keeps its first value.
        if (key == "Exec" && !std::exchange(seenExec, true))
            entry->exec = value;
        else if (key == "TryExec" && !std::exchange(seenTryExec, true))
            entry->tryExec = plainValue(value);
        else if (key == "Hidden" && !std::exchange(seenHidden, true))
            entry->hidden = value == QLatin1String("true");
    }
    return entry;
}

QStringList execArguments(const QString& exec) {
    const std::vector<ValueChar> chars = undoValueEscapes(exec);
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const ValueChar v = chars[i];
        if (quoted) {
            if (v.c == u'\\' && i + 1 < chars.size() &&
                QStringLiteral("\"`$\\").contains(chars[i + 1].c))
                word += chars[++i].c;
            else if (v.c == u'"')
                quoted = false;
            else
                word += v.c;
        } else if (v.c == u'"') {
            quoted = inWord = true;
        } else if (v.c.isSpace() && !v.escaped) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += v.c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    QStringList arguments;
    for (const QString& w : std::as_const(words))
        if (!isFieldCode(w))
            arguments << QString(w).replace(QLatin1String("%%"), QLatin1String("%"));
    return arguments;
}

QString execProgram(const QString& exec) {
    const QStringList words = execArguments(exec);
    qsizetype i = 0;
    if (i < words.size() && QFileInfo(words.at(i)).fileName() == QLatin1String("env")) {
        ++i;
        while (i < words.size() && (words.at(i).contains(u'=') || words.at(i).startsWith(u'-')))
            ++i;
    }
    return i < words.size() ? words.at(i) : QString();
}
