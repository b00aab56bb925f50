#include "other/gyc_playerteardown.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDebug>
#include <QMediaPlayer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>

namespace {

// How long the program's end waits for the players on their way down.
constexpr std::chrono::seconds endPatience{3};

// Whether object is viewer or lies within it.
bool within(const QObject *object, const QObject *viewer)
{
    for (; object; object = object->parent())
        if (object == viewer)
            return true;
    return false;
}

} // namespace

GYCPlayerTeardown::GYCPlayerTeardown(QObject *parent)
    : QObject(parent)
{
    // (while the window is still there: its video outputs must not leave
    // it before their players are down)
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &GYCPlayerTeardown::endAll);
}

GYCPlayerTeardown::~GYCPlayerTeardown()
{
    endAll();
}

void GYCPlayerTeardown::endAll()
{
    const auto deadline = std::chrono::steady_clock::now() + endPatience;
    for (Player &taken : m_players) {
        // (no answer comes now)
        taken.work.reset();
        const bool down = taken.stopped.wait_until(deadline) == std::future_status::ready
                          && std::all_of(taken.pipelines.begin(), taken.pipelines.end(), GYCMediaSource::isStopped);
        if (down) {
            delete taken.player;
            delete taken.output;
        } else {
            // destroyed now, it would wait here for its pipeline
            qInfo().noquote() << "Ending with the player of" << taken.address << "on its way down, it is left behind";
            if (taken.output)
                taken.output->setParent(nullptr);
            if (taken.player)
                taken.player->setParent(nullptr);
        }
    }
    m_players.clear();
}

void GYCPlayerTeardown::takeDownPlayersOf(QObject *viewer)
{
    if (!viewer)
        return;
    const QList<QMediaPlayer *> players = viewer->findChildren<QMediaPlayer *>();
    for (QMediaPlayer *player : players)
        takeDown(player, viewer);
}

void GYCPlayerTeardown::takeDown(QMediaPlayer *player, QObject *viewer)
{
    // Its video output stays in the window (one that leaves it takes its
    // pictures from the player, which waits), and goes after the player
    // (one that goes first takes its pictures from it as well): an output
    // of the viewer that cannot be kept leaves the player with its viewer.
    QObject *outputObject = player->videoOutput();
    auto *output = qobject_cast<QQuickItem *>(outputObject);
    if (outputObject && !within(outputObject, viewer))
        output = nullptr;
    else if (outputObject && (!output || !output->window()))
        return;
    std::vector<GYCMediaSource::Pipeline> pipelines = GYCMediaSource::pipelinesPlaying(player->source().toEncoded());
    if (pipelines.empty())
        return;
    const QString address = player->source().toString();
    qDebug() << "args: player of" << address;

    if (output) {
        output->setVisible(false);
        output->setEnabled(false);
        output->setParentItem(output->window()->contentItem());
        QQmlEngine::setObjectOwnership(output, QQmlEngine::CppOwnership);
        output->setParent(this);
    }
    // (its sound output goes with it)
    if (QAudioOutput *audio = player->audioOutput(); audio && within(audio, viewer) && !within(audio, player)) {
        QQmlEngine::setObjectOwnership(audio, QQmlEngine::CppOwnership);
        audio->setParent(player);
    }
    QQmlEngine::setObjectOwnership(player, QQmlEngine::CppOwnership);
    player->setParent(this);

    m_players.push_back({player, output, address, std::move(pipelines), std::make_unique<GYCDetachedWork>(this), {}});
    stopBeside(&m_players.back());
}

void GYCPlayerTeardown::stopBeside(Player *taken)
{
    auto stopped = std::make_shared<std::promise<void>>();
    taken->stopped = stopped->get_future().share();
    taken->work->run<bool>(
        [pipelines = taken->pipelines, stopped]() {
            for (const GYCMediaSource::Pipeline &pipeline : pipelines)
                GYCMediaSource::stop(pipeline);
            stopped->set_value();
            return true;
        },
        [this, taken](const bool &) { destroyWhenStopped(taken); });
}

void GYCPlayerTeardown::destroyWhenStopped(Player *taken)
{
    // The player's own handling of what its pipeline told before it was
    // taken down may have started it again meanwhile.
    for (const GYCMediaSource::Pipeline &pipeline : taken->pipelines) {
        if (!GYCMediaSource::isStopped(pipeline)) {
            stopBeside(taken);
            return;
        }
    }
    // (down: neither waits now)
    delete taken->player;
    delete taken->output;
    const auto it = std::find_if(m_players.begin(), m_players.end(), [taken](const Player &p) { return &p == taken; });
    if (it != m_players.end())
        m_players.erase(it);
}
