/*
 * Holds the program's look as one Qt style sheet and contains no logic. Rules pick widgets by
 * class, by object name after "#", by property in brackets and by state such as ":hover". The
 * names and properties are thus an agreement with the code that builds the widgets: after a rename
 * on one side only, the widget falls back to the general rules for its class without an error.
 * SummaryMoneyLabel depends on this, taking weight and colour from the rule for its object name
 * while its own sheet overrides the font size.
 */
#include "ui/theme.h"

namespace zembra {

// The more specific selector wins, and between equals the later one, so order matters: ":pressed"
// follows ":hover" because a pressed button is usually hovered too. "#primary" outranks the
// general ":disabled" rule, hence the separate disabled rule for the named buttons; without it a
// disabled primary button would stay blue. The 14 and 16 pt of the ledger values are also the
// starting sizes in SummaryMoneyLabel::fit and should change with them. A property such as "late"
// that changes after the widget was styled shows only once the style is applied again.
const char STYLE[] = R"css(
QWidget { font-family: "Liberation Sans"; font-size: 10pt; color: #243449; }
QMainWindow, QDialog { background: #f5f7fb; }

QLabel { background: transparent; }
QLabel#heading { font-size: 24pt; font-weight: 700; color: #152a3a; }
QLabel#subheading { font-size: 11pt; color: #738195; }
QLabel#brand {
    font-size: 19pt; font-weight: 750; color: #245fa8; padding: 12px; qproperty-indent: 0;
}
QLabel#section { font-size: 14pt; font-weight: 650; padding: 6px 0px; qproperty-indent: 0; }
QLabel#metric { font-size: 22pt; font-weight: 700; color: #245fa8; }
QLabel#metricDanger { font-size: 22pt; font-weight: 700; color: #c95750; }
QLabel#cardTitle { font-size: 10pt; color: #69788b; }
QLabel#ledgerSummaryTitle { font-size: 9pt; color: #687b92; }
QLabel#ledgerBalanceTitle { font-size: 9pt; font-weight: 700; color: #245fa8; }
QLabel#ledgerSummaryValue { font-size: 14pt; font-weight: 650; color: #243e5c; }
QLabel#ledgerBalanceValue { font-size: 16pt; font-weight: 750; color: #245fa8; }

QFrame#card { background: white; border: 1px solid #e3e9f0; border-radius: 12px; }
QFrame#ledgerSummaryCard { background: white; border: 1px solid #e0e7f0; border-radius: 10px; }
QFrame#ledgerBalanceCard { background: #eaf2fd; border: 1px solid #b6cdec; border-radius: 10px; }
QFrame#sidebar { background: white; border: none; border-right: 1px solid #e3e9f0; }
QFrame#banner {
    background: #edf4fd; border: none; border-top: 1px solid #d8e5f7; border-radius: 8px;
}

QPushButton {
    background: white; border: 1px solid #dbe3ec; border-radius: 7px; padding: 8px 14px;
    font-weight: 600; min-height: 20px;
}
QPushButton:hover { background: #eef4fd; border-color: #a8c4e9; }
QPushButton:pressed { background: #dce9fb; }
QPushButton:disabled { color: #a0aabc; background: #eef1f5; }
QPushButton#primary { background: #2868bc; color: white; border: 1px solid #2868bc; }
QPushButton#primary:hover { background: #1f559c; }
QPushButton#danger { color: #ba4545; border: 1px solid #edcdcd; }
QPushButton#primary:disabled, QPushButton#danger:disabled {
    color: #a0aabc; background: #eef1f5; border: 1px solid #dbe3ec;
}
QPushButton#nav {
    text-align: left; border: none; background: transparent; padding: 11px 15px;
    font-size: 11pt; font-weight: 550;
}
QPushButton#nav:hover { background: #f3f6fb; }
QPushButton#nav:checked { background: #eaf2fd; color: #245fa8; font-weight: 700; }
QPushButton#agingGroup { padding: 6px 12px; font-weight: 550; text-align: left; }
QPushButton#agingGroup[late="true"] { color: #be504a; }
QPushButton#agingGroup:checked {
    background: #eaf2fd; color: #245fa8; border: 1px solid #2868bc; font-weight: 700;
}
QLabel#customer_aging { color: #607186; font-weight: 550; }
QLabel#agingUndated {
    background: #eef1f5; border: 1px solid #dbe3ec; border-radius: 7px; padding: 6px 12px;
    color: #607186; font-weight: 550;
}

QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QDateEdit, QDateTimeEdit, QSpinBox,
QDoubleSpinBox {
    background: white; border: 1px solid #dbe3ec; border-radius: 6px; padding: 7px;
    selection-background-color: #2868bc; selection-color: white;
}
/* A field that cannot be changed must not look like one that can. */
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled,
QDateEdit:disabled, QDateTimeEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled {
    background: #eef1f5; color: #8a96a8; border-color: #e3e9f0;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QDateEdit:focus,
QDateTimeEdit:focus { border: 1px solid #2868bc; }
/* The text field of an editable choice lies inside the choice's own frame and padding. */
QComboBox QLineEdit { border: none; border-radius: 0px; padding: 0px; background: transparent; }
QComboBox::drop-down, QDateTimeEdit::drop-down { border: none; width: 26px; }
QComboBox::down-arrow, QDateTimeEdit::down-arrow, QAbstractSpinBox::down-arrow {
    image: url(:/theme/arrow-down.png);
}
QAbstractSpinBox::up-arrow { image: url(:/theme/arrow-up.png); }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { border: none; width: 22px; }

QTableWidget, QTableView[keyedList="true"] {
    background: white; alternate-background-color: #f8fafc; border: 1px solid #e3e9f0;
    border-radius: 9px; gridline-color: #edf1f5; selection-background-color: #e5effd;
    selection-color: #245fa8;
}
QTableWidget::item, QTableView[keyedList="true"]::item {
    padding: 6px; border-bottom: 1px solid #edf1f5;
}
QHeaderView::section {
    background: #f0f4f8; color: #607186; padding: 11px 7px; border: none; font-weight: 650;
}

QScrollArea { border: none; background: transparent; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: #f1f4f7; width: 10px; margin: 0px; }
QScrollBar::handle:vertical { background: #cad4df; border-radius: 5px; min-height: 24px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }

QTabWidget::pane { border: 1px solid #e0e7ef; border-radius: 8px; background: white; }
QTabBar::tab { padding: 10px 17px; background: #eef2f6; border: none; }
QTabBar::tab:selected { background: white; color: #2868bc; font-weight: 700; }

QCheckBox { spacing: 8px; padding: 3px; }
QToolTip { background: #213b46; color: white; border: none; padding: 7px; }
QStatusBar { background: white; color: #718095; }
)css";

}  // namespace zembra
