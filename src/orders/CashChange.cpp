/*
 * Shows a modal dialog that works out the change for an order. ShowCashAndChange passes the total
 * in and runs the dialog; each edit of the cash field leads through UpdateChange to Change, which
 * reads the text afresh by way of CashOfCashChange. The typed text is the only store of the cash
 * amount, so there is no second value to keep in step.
 */
#include "orders/CashChange.h"

#include "foundation/OwnedObject.h"
#include "platform/widgets/GradientPanel.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace tb {

namespace {

// The cash as typed: the locale's separator or ".", thousands separators
// left out.
double CashOfCashChange(const QString& AText)
{
    QString text = AText.trimmed();
    const QLocale locale;
    text.remove(locale.groupSeparator());
    bool ok = false;
    double value = locale.toDouble(text, &ok);
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    // Text that neither reading accepts counts as 0, so an empty field shows the negative total as
    // change.
    return ok ? value : 0;
}

}  // namespace

TfmCashChange::TfmCashChange(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Cash & Change"))
{
    setObjectName(QStringLiteral("fmCashChange"));
    setWindowTitle(QStringLiteral("Cash & Change"));
    SetFormDescription(QStringLiteral("Cash & Change"));
    auto* form = new QFormLayout(ContentPanel());
    form->setContentsMargins(12, 12, 12, 12);
    QFont big = font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    FCash = new QLineEdit(ContentPanel());
    FCash->setObjectName(QStringLiteral("CashCE"));
    FCash->setAlignment(Qt::AlignRight);
    FCash->setFont(big);
    FCash->installEventFilter(this);
    FChange = new QLineEdit(ContentPanel());
    FChange->setObjectName(QStringLiteral("ChangeCE"));
    FChange->setAlignment(Qt::AlignRight);
    FChange->setFont(big);
    FChange->setReadOnly(true);
    form->addRow(QStringLiteral("Cash"), FCash);
    form->addRow(QStringLiteral("Change"), FChange);
    connect(FCash, &QLineEdit::textChanged, this, [this] { UpdateChange(); });
    // One button: the dialog only shows a figure.
    bbOk()->setText(QStringLiteral("Close"));
    BitBtn2()->hide();
    resize(360, 240);
    UpdateChange();
}

void TfmCashChange::ShowCashAndChange(double AOrderTotal, QWidget* AOwner)
{
    const TOwnedObject<TfmCashChange> dialog(new TfmCashChange(AOwner));
    dialog->SetOrderTotal(AOrderTotal);
    dialog->ShowModalOK();
}

void TfmCashChange::SetOrderTotal(double AValue)
{
    FOrderTotal = AValue;
    UpdateChange();
}

double TfmCashChange::Cash() const
{
    return CashOfCashChange(FCash->text());
}

QString TfmCashChange::FormatMoney(double AValue)
{
    const QLocale locale;
    return locale.toString(AValue, 'f', 2);
}

// With a total of 17.50, cash of 20 gives 2.50; until the cash covers the total the figure is
// negative.
void TfmCashChange::UpdateChange()
{
    FChange->setText(FormatMoney(Change()));
}

void TfmCashChange::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    UpdateChange();
    // Comes after the base class has handled the show, so the cashier can type at once.
    FCash->setFocus();
}

bool TfmCashChange::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FCash && AEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        const QString text = key->text();
        // Backspace, Enter, Esc and Tab carry a control character as their text, so without this
        // list the test below would swallow them.
        const bool editing = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
            || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right
            || key->key() == Qt::Key_Home || key->key() == Qt::Key_End
            || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
            || key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab;
        // Keys without text, such as the function keys, pass on. A rejected key ends here and does
        // not reach the field.
        if (!editing && !text.isEmpty()) {
            const QChar c = text.front();
            const QString separator = QLocale().decimalPoint();
            if (!(c.isDigit() || text == separator || c == u'.'))
                return true;
        }
    }
    return TfmDialogBase::eventFilter(AWatched, AEvent);
}

}  // namespace tb
