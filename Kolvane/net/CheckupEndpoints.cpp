#include "net/CheckupEndpoints.h"

#include "net/JsonFields.h"
#include "net/RouteBuilding.h"

QJsonObject CheckupFieldConfigInput::toJson() const {
    return {{QStringLiteral("fieldKey"), fieldKey},
            {QStringLiteral("slot"), slot},
            {QStringLiteral("sortOrder"), sortOrder}};
}

QJsonObject CheckupFieldConfigBody::toJson() const {
    QJsonObject object;
    JsonFields::put(object, QStringLiteral("fields"), fields);
    return object;
}

QJsonObject CheckupFieldTrainingLinkBody::toJson() const {
    QJsonObject object;
    JsonFields::put(object, QStringLiteral("fieldKey"), fieldKey);
    JsonFields::put(object, QStringLiteral("trainingTypeIds"), trainingTypeIds);
    JsonFields::putIfPresent(object, QStringLiteral("trainingCategory"), trainingCategory);
    return object;
}

Endpoint<EmptyResponse>
Endpoints::checkupFieldConfig(const QList<CheckupFieldConfigInput>& fields) {
    return RouteBuilding::post<EmptyResponse>(QStringLiteral("/api/checkup/field-config"),
                                              CheckupFieldConfigBody{fields}.toJson());
}

Endpoint<EmptyResponse>
Endpoints::checkupFieldTrainingLink(const CheckupFieldTrainingLinkBody& body) {
    return RouteBuilding::post<EmptyResponse>(QStringLiteral("/api/checkup/field-training-link"),
                                              body.toJson());
}
