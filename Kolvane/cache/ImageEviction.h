#pragma once

#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

class ImageCache;
class LocalCache;

// The pruning of the image folder that runs once at start-up: keeps the
// images that the cached messages of the seven newest message days still show
// (downloaded ones by their reference, sent ones by their file in the folder)
// and the images drafted in the composer, and evicts every other file. When
// the cached messages cannot be read, nothing is evicted: an unknown set of
// images in use is not an empty one. Gives the number of files removed.
QCoro::Task<int> evictUnusedImages(LocalCache& cache, ImageCache& images,
                                   QSet<QString> draftedKeys);
