#pragma once

#include "app/ProcedureBase.h"
#include "app/UpdateResourceForm.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace fw {
class GameEventArgs;
}

// Updatable mode: downloads every resource the check found missing or changed, showing the progress
// view, and asks first when the device is on a carrier data network.
class ProcedureUpdateResources : public ProcedureBase
{
  public:
    // One resource being downloaded.
    class UpdateLengthData
    {
      public:
        explicit UpdateLengthData(QString name) : m_Name(std::move(name)) {}
        const QString& Name() const { return m_Name; }
        int Length = 0;

      private:
        QString m_Name;
    };

    bool UseNativeDialog() const override { return true; }

    // "512 Bytes", "1.50 KB", … "EB": each unit 1024 times the previous.
    static QString GetByteLengthString(qint64 byteLength);

    // Whether the device pays for data by volume; Qt's network information unless replaced (tests).
    static bool IsCarrierDataNetwork();
    static void SetCarrierDataNetworkProbe(std::function<bool()> probe);

    const UpdateResourceForm* ProgressView() const { return m_UpdateResourceForm.get(); }

  protected:
    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse) override;
    void OnLeave(fw::ProcedureOwner& owner, bool isShutdown) override;

  private:
    void StartUpdateResources();
    void RefreshProgress();
    UpdateLengthData* Find(const QString& name);
    void OnResourceUpdateStart(const fw::GameEventArgs& e);
    void OnResourceUpdateChanged(const fw::GameEventArgs& e);
    void OnResourceUpdateSuccess(const fw::GameEventArgs& e);
    void OnResourceUpdateFailure(const fw::GameEventArgs& e);

    bool m_UpdateResourcesComplete = false;
    int m_UpdateCount = 0;
    qint64 m_UpdateTotalCompressedLength = 0;
    int m_UpdateSuccessCount = 0;
    std::vector<UpdateLengthData> m_UpdateLengthData;
    std::unique_ptr<UpdateResourceForm> m_UpdateResourceForm;

    static inline std::function<bool()> s_CarrierProbe;
};
