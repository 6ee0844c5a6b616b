#pragma once
// What the view window's files share: the clock its drags and tip go by and a model point's place.
#include <QDateTime>

#include "geometry/Trans.h"
#include "modeldata/ModelRecord.h"

namespace viewwnd_detail {

inline qint64 NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

inline Vector3 PointAt(int i) {
    return {model.points[i].x, model.points[i].y, model.points[i].z};
}

} // namespace viewwnd_detail
