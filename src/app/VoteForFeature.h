#pragma once
// The "Vote for Feature" button: one command, shown in a group "Feature
// Request" at the end of every ribbon tab, that opens the makers' page for
// feature requests with the desktop's URL handler when the user clicks it;
// nothing is opened or sent before. No favourites menu on it. The captions
// follow the interface language (OnLangChanged). Main thread.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

class QAction;

namespace tb {

class TRibbonController;
class TRibbonGroup;

class TVoteForFeature : public QObject {
    Q_OBJECT

public:
    // The button on every tab of the controller's ribbon; the object is the
    // ribbon's.
    static TVoteForFeature* AddRibbonButton(TRibbonController& ARibbonController);

    QAction* Button() const { return FButton; }
    QList<TRibbonGroup*> Groups() const;
    void OnButtonClick();
    // The button's and the groups' captions again from the named texts.
    void OnLangChanged();

private:
    explicit TVoteForFeature(QObject* AOwner);

    QAction* FButton = nullptr;
    QList<QPointer<TRibbonGroup>> FGroupList;
};

}  // namespace tb
