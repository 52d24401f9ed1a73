/*
 * Claims one loopback address for the whole process by locking a file per candidate number, and
 * builds targets from it. The claim is made on the first call to Address, which needs a
 * QCoreApplication by then because the search starts from the program's file name.
 */
#include "support/TestHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace {

std::string Claim()
{
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString lockDir = QDir::temp().filePath(QStringLiteral("zishi-test-hosts"));
    QDir().mkpath(lockDir);
    const uint start = qHash(name) % 249;
    for (uint i = 0; i < 249; ++i) {
        // With a start of 248 the first try is 250 and the next wraps round to 2.
        const uint n = 2 + (start + i) % 249;
        const QByteArray path = QDir(lockDir).filePath(QString::number(n) + QStringLiteral(".lock")).toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        // Held (the descriptor stays open) until the process exits, when the kernel lets go.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return "127.0.0." + std::to_string(n);
        ::close(fd);
    }
    throw std::runtime_error("no free loopback address for this test");
}

} // namespace

const std::string& TestHost::Address()
{
    static const std::string address = Claim();
    return address;
}

std::string TestHost::Target(int port)
{
    return Address() + ":" + std::to_string(port);
}
