#pragma once

#include <QByteArray>
#include <QString>

// Reads a file the app keeps (settings, session, pending notifications) only
// when it is a regular file of a sane size. Anything else in its place (a
// FIFO, a device, a socket) would hang the start or fill the memory: it is
// refused without being read, and the caller treats it as absent. A folder in
// its place cannot be read at all and is a failure, as reading it would be. The file is
// opened without blocking and checked on the opened descriptor, so what is
// checked is what is read.
struct RegularFile {
    struct Read {
        enum class Status {
            read,    // `bytes` holds the whole file
            absent,  // there is no file
            refused, // not a regular file, or larger than the cap: `problem` says which
            failed   // it could not be opened or read (a folder): `problem` says why
        };
        Status status = Status::absent;
        QByteArray bytes;
        QString problem;
        bool oversized = false; // refused: a regular file larger than the cap
    };

    // At most `maxBytes` are read; a larger file is refused whole.
    static Read read(const QString& path, qint64 maxBytes);
};
