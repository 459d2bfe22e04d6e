// What the skin module puts into the program when the tool library is put
// together: the makers of the skin manager (IKvTools::GetSkinManager) and the
// small-icon service (GetSmallIconHelper), the skin side of the product
// colour table (so that GetSkinColor follows the skin) and of the control
// sizes.
#pragma once

// Registers all of it; called once by the tool library before its
// application object makes any service.
void KvInstallSkinServices();
// Only the skin lookups of the control sizes (element sizes, group box
// borders); a deliverable that compiles the toolkit in calls this at start.
void KvInstallSkinControlHooks();

// The calling thread announces itself to the skin manager, and leaves; both
// do nothing while there is no skin manager (none is made here).
void AttachSkinningThread();
void DetachSkinningThread();
