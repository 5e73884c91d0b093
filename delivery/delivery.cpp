/*
 * Moves one message list through a run: Load fills it, StartRun raises serving_, and StopServing
 * or EndRun lowers it so that Load, Clear and SetBudget pass their assertion again.
 */
#include "delivery/delivery.h"

namespace delivery {

void Delivery::AssertNoConnection() const
{
    owner_.AssertOwnerThread();
    // Tests the flag StartRun sets, not a count of live connections.
    base::ThreadOwner::AssertRule(!serving_);
}

void Delivery::Load(std::vector<source::MessageEntry> served,
                    std::vector<source::PrebuiltMessage> built)
{
    AssertNoConnection();
    listed_.Assign(std::move(served));
    pop3View_.Share(listed_.Read());
    built_.Adopt(std::move(built));
}

void Delivery::Clear()
{
    AssertNoConnection();
    pop3View_.Clear();
    listed_.Clear();
    built_.Clear();
}

void Delivery::SetBudget(std::size_t bytes)
{
    AssertNoConnection();
    built_.SetBudget(bytes);
}

void Delivery::StartRun()
{
    AssertNoConnection();
    // A run serves what POP3 would serve at its start: nothing more once a download emptied it.
    listed_.Share(pop3View_.Read());
    // Counted after the Share: ten messages loaded, then emptied by a download, start the next run
    // at 0.
    report_.Start(listed_.Count());
    serving_ = true;
}

void Delivery::StopServing()
{
    owner_.AssertOwnerThread();
    serving_ = false;
}

void Delivery::EndRun()
{
    StopServing();
    // Both lists stay, so StartRun can follow without another Load.
    built_.Clear();
}

void Delivery::EmptyPop3View()
{
    owner_.AssertOwnerThread();
    pop3View_.Clear();
}

std::unique_ptr<source::MessageReader> Delivery::Open(const source::MessageEntry& entry)
{
    return built_.Open(entry);
}

}  // namespace delivery
