/*
 * Builds an icon from up to two PNG resources; one that is absent or unreadable is skipped,
 * leaving a null icon if both are.
 */
#include "common/widgets/Pictures.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>

namespace {

QPixmap readPng(const QString& path, qreal devicePixelRatio) {
    if (!QFile::exists(path))
        return {};
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    QPixmap pixmap = QPixmap::fromImage(reader.read());
    // At ratio 2.0 a 32-pixel image counts as 16 logical pixels, matching the single-size picture.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace

QIcon programPicture(const QString& name) {
    const QString base = QStringLiteral(":/icons/") + name;
    QIcon icon;
    for (const auto& [suffix, ratio] : {std::pair{".png", 1.0}, std::pair{"@2x.png", 2.0}}) {
        const QPixmap pixmap = readPng(base + QLatin1String(suffix), ratio);
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}
