#pragma once

#include <QByteArray>

// An answer of `cards` calls of `tool`, as the chat's event stream carries
// it. In order, each call's output follows its start; otherwise every call
// starts before the first output comes, as a model that plans many lookups
// at once streams them.
QByteArray toolCardStream(int cards, bool outputsFollowTheirStart,
                          const QByteArray& tool = "searchFoods");
