#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// Builds the Debian package from this build tree with cpack and unpacks it,
// as an installed copy would lie under / (TAVRIN_CPACK, TAVRIN_CPACK_CONFIG
// and TAVRIN_VERSION come from the build).
namespace UnpackedPackage {

struct Run {
    int exitCode = -1;
    QString out;
};

inline Run run(const QString& program, const QStringList& args, int timeoutMs = 120000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit)
        return {-1, QString::fromLocal8Bit(p.readAll())};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
}

struct Package {
    QString deb;  // the package file
    QString arch; // the machine's Debian architecture
    QString root; // where it is unpacked
    QString error;
};

// Packs into `scratch`/out and unpacks into `scratch`/root.
inline Package build(const QString& scratch) {
    Package p;
    const Run packed = run(TAVRIN_CPACK, {"--config", TAVRIN_CPACK_CONFIG, "-B", scratch + "/out"});
    if (packed.exitCode != 0)
        return {{}, {}, {}, packed.out};
    const Run arch = run("dpkg", {"--print-architecture"});
    if (arch.exitCode != 0)
        return {{}, {}, {}, arch.out};
    p.arch = arch.out.trimmed();
    p.deb = scratch + QStringLiteral("/out/tavrin_%1_%2.deb").arg(TAVRIN_VERSION, p.arch);
    if (!QFile::exists(p.deb))
        return {{}, {}, {}, packed.out};
    p.root = scratch + "/root";
    const Run unpacked = run("dpkg-deb", {"-x", p.deb, p.root});
    if (unpacked.exitCode != 0)
        return {{}, {}, {}, unpacked.out};
    return p;
}

} // namespace UnpackedPackage
