#pragma once

#include "app/BuildInfo.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// Data the program carries inside itself, available before any resource is loaded:
// the build information and a small dictionary for the texts shown before preload.
class BuiltinDataComponent
{
  public:
    // Reads the built-in text assets from the program's own resources.
    BuiltinDataComponent();

    const BuildInfo* GetBuildInfo() const { return m_BuildInfo.get(); }
    // The QML template of the progress view shown while resources are updated.
    QUrl UpdateResourceFormTemplate() const { return m_UpdateResourceFormTemplate; }

    void InitBuildInfo();
    void InitDefaultDictionary();

    // Replace the built-in assets (tests, other builds); a null text stands for a missing asset.
    void SetBuildInfoText(std::optional<QString> text) { m_BuildInfoTextAsset = std::move(text); }
    void SetDefaultDictionaryText(std::optional<QString> text) { m_DefaultDictionaryTextAsset = std::move(text); }

  private:
    std::optional<QString> m_BuildInfoTextAsset;
    std::optional<QString> m_DefaultDictionaryTextAsset;
    QUrl m_UpdateResourceFormTemplate;
    std::unique_ptr<BuildInfo> m_BuildInfo;
};
