#pragma once

#include <QString>
#include <any>

#include "framework/GameEventArgs.h"

namespace fw {

// UserData is whatever the requester passed to ReadData (see framework/UserData.h).
class LoadDataTableSuccessEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 200;
    int Id() const override { return EventId; }

    QString AssetName;
    QString DataRowType;
    QString DataTableName;
    float Duration = 0.0f;
    std::any UserData;
};

} // namespace fw
