/*
 * Gives each call of the client library interface an inert answer: the calls that return a number
 * give 0 without touching their out parameters, the library counts as loaded, and no exchange is
 * reported as interrupted. No call keeps state or depends on another, so a derived class can
 * override just the ones it needs.
 */
#include "FakeOrloModule.h"

namespace test_support {

bool FakeOrloModule::IsLoaded() const
{
    return true;
}

int FakeOrloModule::Load()
{
    return 0;
}

int FakeOrloModule::Unload()
{
    return 0;
}

int FakeOrloModule::OpenServer(char*, char*, int, int, int)
{
    return 0;
}

int FakeOrloModule::CloseAll()
{
    return 0;
}

// The record stays as the caller passed it, so a caller that reads it after the 0 needs to have
// initialized it.
int FakeOrloModule::Data(TServerData*, char*, int)
{
    return 0;
}

int FakeOrloModule::RepairConnection(int)
{
    return 0;
}

int FakeOrloModule::State(TSocketState*, int)
{
    return 0;
}

int FakeOrloModule::WD(int*)
{
    return 0;
}

int FakeOrloModule::GetAlarmInfo(int, TCamAlarmData*)
{
    return 0;
}

int FakeOrloModule::SetExternalEvent(int, bool, bool, int, int)
{
    return 0;
}

int FakeOrloModule::SetExternalEvent_X(int, int)
{
    return 0;
}

int FakeOrloModule::GetDMCamStatus(int)
{
    return 0;
}

int FakeOrloModule::SetDMCamStatus(int, bool)
{
    return 0;
}

int FakeOrloModule::GetRealSerialAJPG(int, int*, TRealCamReqFromServer*, unsigned char*)
{
    return 0;
}

int FakeOrloModule::GetCamsStatus(int, TCamStatusData*)
{
    return 0;
}

int FakeOrloModule::GetProtocolEvent(int, char*)
{
    return 0;
}

int FakeOrloModule::ProtocolItemCount(int)
{
    return 0;
}

int FakeOrloModule::ProtocolGetStartItem(int)
{
    return 0;
}

int FakeOrloModule::ProtocolRead(int, int*, void*, int)
{
    return 0;
}

int FakeOrloModule::ReadCamName(int, int, void*, int*)
{
    return 0;
}

int FakeOrloModule::Arch_Open(int)
{
    return 0;
}

int FakeOrloModule::Arch_Close(int)
{
    return 0;
}

int FakeOrloModule::Arch_GetInfo(int, double*, double*)
{
    return 0;
}

double FakeOrloModule::Arch_GetCurrent(int)
{
    return 0;
}

int FakeOrloModule::Arch_FindData(int, double, bool)
{
    return 0;
}

// None of the out parameters is set, neither camera, time nor data length, so a test that walks an
// archive has to override this and the backward read below.
int FakeOrloModule::Arch_ReadNextAJPG(int, int, int*, bool*, int*, double*, void*, int*, void*, int*)
{
    return 0;
}

int FakeOrloModule::Arch_ReadPrevAJPG(int, int, int*, bool*, int*, double*, void*, int*, void*, int*)
{
    return 0;
}

int FakeOrloModule::OrloCamTele(int, int, TOrloTeleFunction, unsigned char*)
{
    return 0;
}

int FakeOrloModule::ExtPultSwitchCam(int, int)
{
    return 0;
}

bool FakeOrloModule::InterruptExchanges()
{
    return false;
}

} // namespace test_support
