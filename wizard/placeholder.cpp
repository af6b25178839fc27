// The wizard window lives in this folder.
