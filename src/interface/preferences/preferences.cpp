/*
 * Puts an icon list beside a stack of pages and keeps the two in step by position: selecting row i
 * shows page i. The constructor fills the stack, then createIcons adds the rows and connects the
 * selection, and only then is the first row selected. Every way of closing ends in closeEvent,
 * which schedules the deletion, so the dialog must be allocated with new.
 */
#include "preferences.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "filespage.h"
#include "generalpage.h"
#include "shortcutspage.h"
#include "timelinepage.h"
#include "toolspage.h"

Preferences::Preferences(QWidget* parent) : QDialog(parent)
{
    pageList = new QListWidget(this);
    pageList->setViewMode(QListView::IconMode);
    pageList->setIconSize(QSize(96, 84));
    pageList->setMovement(QListView::Static);
    pageList->setMaximumWidth(128);
    pageList->setSpacing(12);

    pageStack = new QStackedWidget(this);
    // The order here must match the table in createIcons. Each page receives the dialog as parent
    // so that it can find the signals to drive; the stack then takes the page over.
    pageStack->addWidget(new GeneralPage(this));
    pageStack->addWidget(new FilesPage(this));
    pageStack->addWidget(new TimelinePage(this));
    pageStack->addWidget(new ToolsPage(this));
    pageStack->addWidget(new ShortcutsPage(this));

    auto* closeButton = new QPushButton(tr("Close"), this);
    connect(closeButton, &QPushButton::clicked, this, &Preferences::close);

    createIcons();
    pageList->setCurrentRow(0);

    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->addWidget(pageList);
    horizontalLayout->addWidget(pageStack, 1);

    auto* buttonsLayout = new QHBoxLayout;
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(closeButton);

    auto* mainLayout = new QVBoxLayout;
    mainLayout->addLayout(horizontalLayout);
    mainLayout->addStretch(1);
    mainLayout->addSpacing(12);
    mainLayout->addLayout(buttonsLayout);
    setLayout(mainLayout);

    setWindowTitle(tr("Preferences"));
}

void Preferences::createIcons()
{
    // Row n belongs to the n-th page added to the stack, so a new page needs an entry at the same
    // position in both places.
    const struct
    {
        const char* text;
        const char* icon;
    } pages[] = {
        {QT_TR_NOOP("General"), ":icons/prefstarvik.png"},
        {QT_TR_NOOP("Files"), ":icons/prefs-files.png"},
        {QT_TR_NOOP("Timeline"), ":icons/prefstimeline.png"},
        {QT_TR_NOOP("Tools"), ":/icons/prefs-files.png"},
        {QT_TR_NOOP("Shortcuts"), ":/icons/prefs-shortcuts.png"},
    };
    for (const auto& page : pages) {
        auto* item = new QListWidgetItem(pageList);
        item->setIcon(QIcon(QLatin1String(page.icon)));
        item->setText(tr(page.text));
        item->setTextAlignment(Qt::AlignHCenter);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    connect(pageList, &QListWidget::currentItemChanged, this, &Preferences::changePage);
}

void Preferences::changePage(QListWidgetItem* current, QListWidgetItem* previous)
{
    // The current item is null when the list loses its selection; the previous page then stays.
    // With neither item there is nothing to show.
    if (!current)
        current = previous;
    if (!current)
        return;
    pageStack->setCurrentIndex(pageList->row(current));
}

void Preferences::reject()
{
    close();
}

void Preferences::closeEvent(QCloseEvent* event)
{
    // Deletion waits for the event loop, so close() can still return into a living object. The
    // base handler is not called: it would call reject(), which calls close() again.
    deleteLater();
    event->accept();
}
