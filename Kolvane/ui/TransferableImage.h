#pragma once

#include <QByteArray>
#include <QImage>

#include <exception>

class QMimeData;

class TransferableImageError : public std::exception {
public:
    enum class Case {
        decodeFailed
    };

    static TransferableImageError decodeFailed() {
        return TransferableImageError(Case::decodeFailed);
    }

    Case kind() const { return m_case; }
    const char* what() const noexcept override { return "the picked item is not an image"; }

    friend bool operator==(const TransferableImageError& a, const TransferableImageError& b) {
        return a.m_case == b.m_case;
    }

private:
    explicit TransferableImageError(Case c)
        : m_case(c) {}
    Case m_case;
};

// A picked or pasted photo, decoded. The bytes are not re-encoded or resized
// here; uploading does that when the image is sent.
struct TransferableImage {
    QImage image;

    // Decodes the bytes of any image format Qt reads; throws
    // TransferableImageError::decodeFailed otherwise.
    static TransferableImage fromData(const QByteArray& data);
    // The image content of a paste or drop: the bytes of its first image/*
    // format, or else the image the clipboard already decoded. Throws
    // decodeFailed when it holds no decodable image.
    static TransferableImage fromMimeData(const QMimeData& mimeData);
};
