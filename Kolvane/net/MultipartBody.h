#pragma once

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

// A multipart/form-data body with one file part, staged in a file of its own
// so that a large upload is sent from disk rather than from memory.
class MultipartBody {
public:
    struct Built {
        QUrl tempFileURL;    // the staged body; the caller removes it when done
        QString boundary;    // 36 characters
        QString contentType; // "multipart/form-data; boundary=" + boundary
    };

    // Copies the file at `fileURL` into a new staged body, framed by one part
    // header and the closing delimiter. The copy runs off the GUI thread. The
    // body lives in the app's private staging folder (0700, the file 0600);
    // a failed build leaves nothing behind. Throws FileSystemError, also when
    // a name holds a character that would break the part's header.
    static QCoro::Task<Built> build(QUrl fileURL, QString fieldName, QString fileName,
                                    QString mimeType);

    // The folder in which bodies are staged, created private when missing.
    // Throws FileSystemError.
    static QString stagingDirectory();
};
